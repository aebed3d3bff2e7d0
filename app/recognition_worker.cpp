#include "app/recognition_worker.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "app/picture_list.h"
#include "client/picture_address.h"

namespace sorvanel {
namespace {

std::atomic<int> abandonedRunning{0};

}  // namespace

struct RecognitionWorker::Job {
  bool fetchToken = false;
  QStringList paths;
  QString name;
};

// What the thread and the object share. The thread holds it too, so an abandoned
// thread never reaches freed memory; `owner` is cleared, under the mutex, before the
// object goes away, and the thread posts to it only while it is set.
struct RecognitionWorker::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<Job> pending;
  bool busy = false;     // from a start until its result is applied (GUI thread's view)
  bool running = false;  // while the thread works on a job
  bool stop = false;
  bool abandoned = false;  // the object went while a job ran
  RecognitionWorker* owner = nullptr;
  std::shared_ptr<AccessTokenKeeper> keeper;

  // What the thread hands to the owner's thread, in order. The thread queues it here,
  // under the mutex, and wakes the owner with a call that carries nothing: no object
  // of ours is then shared between the threads except through this queue.
  std::deque<std::function<void(RecognitionWorker*)>> posted;

  // Runs `post` on the owner's thread, if the owner is still there.
  void Post(std::function<void(RecognitionWorker*)> post) {
    std::lock_guard lock(mutex);
    if (!owner) return;
    posted.push_back(std::move(post));
    QMetaObject::invokeMethod(owner, "RunPosted", Qt::QueuedConnection);
  }

  std::vector<RecognitionOutcome> Recognize(const Job& job);
};

std::vector<RecognitionOutcome> RecognitionWorker::Shared::Recognize(const Job& job) {
  const std::vector<ListedFile> listed = ListPictures(job.paths);
  int count = 0;
  for (const ListedFile& file : listed) count += file.kind == ListedFile::Kind::kPicture;
  std::vector<RecognitionOutcome> outcomes;
  int number = 0;
  for (const ListedFile& file : listed) {
    const QString name = !job.name.isEmpty() ? job.name : QFileInfo(file.path).fileName();
    RecognitionOutcome outcome;
    if (file.kind == ListedFile::Kind::kPicture) {
      ++number;
      Post(
          [name, number, count](RecognitionWorker* to) { emit to->Progress(name, number, count); });
      const PreparedPicture picture =
          PictureFileAddress(QFile::encodeName(file.path).toStdString());
      if (picture.picture) {
        const ServiceAnswer answer = keeper->Recognize(picture.picture->address());
        outcome = ReadOutcome(answer.reply, answer.failure, answer.keysRefused);
      } else {
        outcome.kind = OutcomeKind::kUnreadable;
        outcome.reason = QString::fromStdString(picture.error);
      }
    } else if (file.kind == ListedFile::Kind::kNotPicture) {
      outcome.kind = OutcomeKind::kNotPicture;
    } else if (file.kind == ListedFile::Kind::kUnreadable) {
      outcome.kind = OutcomeKind::kUnreadable;
      outcome.reason = file.reason;
    } else {
      outcome.kind = OutcomeKind::kEmptyFolder;
    }
    outcome.name = name;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

RecognitionWorker::RecognitionWorker(std::shared_ptr<AccessTokenKeeper> keeper, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  shared_->keeper = std::move(keeper);
  std::shared_ptr<Shared> shared = shared_;
  thread_ = std::thread([shared] {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(shared->mutex);
        shared->wake.wait(lock, [&] { return shared->stop || shared->pending.has_value(); });
        if (!shared->pending) return;
        job = std::move(*shared->pending);
        shared->pending.reset();
        shared->running = true;
      }
      std::vector<RecognitionOutcome> outcomes;
      if (job.fetchToken) {
        shared->keeper->Fetch();
      } else {
        outcomes = shared->Recognize(job);
      }
      shared->Post([job, outcomes = std::move(outcomes)](RecognitionWorker* to) {
        to->Finish(job, outcomes);
      });
      std::lock_guard lock(shared->mutex);
      shared->running = false;
      if (!shared->owner) {  // the result has no window to go to
        if (shared->abandoned) --abandonedRunning;
        return;
      }
    }
  });
}

RecognitionWorker::~RecognitionWorker() {
  bool running = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->stop = true;
    running = shared_->running || shared_->pending.has_value();
    if (running) {
      shared_->abandoned = true;
      ++abandonedRunning;
    }
  }
  shared_->wake.notify_all();
  if (running) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void RecognitionWorker::RunPosted() {
  std::deque<std::function<void(RecognitionWorker*)>> posted;
  {
    std::lock_guard lock(shared_->mutex);
    posted.swap(shared_->posted);
  }
  for (const auto& post : posted) post(this);
}

bool RecognitionWorker::Busy() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->busy;
}

int RecognitionWorker::AbandonedRunning() { return abandonedRunning; }

void RecognitionWorker::SetServiceStarter(std::shared_ptr<LocalServiceStarter> starter) {
  // The keeper is the thread's too: the hook holds the shared part weakly, so that the
  // two do not keep each other alive.
  std::weak_ptr<Shared> weak = shared_;
  shared_->keeper->SetUnreachableHook([starter = std::move(starter), weak] {
    const std::shared_ptr<Shared> shared = weak.lock();
    if (shared) shared->Post([](RecognitionWorker* to) { emit to->ServiceStarting(); });
    const bool answers = starter->StartAndWait();
    if (shared) {
      shared->Post([answers](RecognitionWorker* to) { emit to->ServiceStartEnded(answers); });
    }
    return answers;
  });
}

bool RecognitionWorker::StartTokenFetch() {
  return Start(Job{.fetchToken = true, .paths = {}, .name = {}});
}

bool RecognitionWorker::StartRecognition(const QStringList& paths, const QString& name) {
  return Start(Job{.fetchToken = false, .paths = paths, .name = name});
}

bool RecognitionWorker::Start(Job job) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->busy) return false;
    shared_->busy = true;
    shared_->pending = std::move(job);
  }
  shared_->wake.notify_one();
  return true;
}

void RecognitionWorker::Finish(const Job& job, std::vector<RecognitionOutcome> outcomes) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->busy = false;
  }
  if (job.fetchToken) {
    emit TokenFetched();
  } else {
    emit RecognitionFinished(outcomes);
  }
}

}  // namespace sorvanel
