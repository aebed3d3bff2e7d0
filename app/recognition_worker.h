// The window's worker thread: runs the token fetch and the recognitions away from the
// GUI thread, one job at a time, and hands each result back on the GUI thread.
//
// A recognition job is a list of paths as the user gave them (dropped, pasted, or on
// the command line): the worker lists their pictures (picture_list.h), recognises each
// in order through the keeper, and reads each answer (recognition_outcome.h). Files
// that are no picture are never sent. Every file name is read as client/
// picture_address.h says, also one that code page 936 cannot hold.
//
// A job is started from the GUI thread and refused while another one runs (Busy()).
// Before each picture the worker emits Progress, and when the job ends its result
// signal, both on the GUI thread, the latter after Busy() has turned false again.
// Destroying the worker while a job runs does not wait for it: the thread is abandoned
// (it keeps what it needs alive, ends by itself within the web limits, and its result
// is dropped), so closing the window never waits on the network.
//
// Thread safety: a QObject of the GUI thread; its methods are called there only.
// Neutral result: a refused start returns false and changes nothing.
#ifndef SORVANEL_APP_RECOGNITION_WORKER_H_
#define SORVANEL_APP_RECOGNITION_WORKER_H_

#include <QObject>
#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

#include "app/access_token_keeper.h"
#include "app/local_service_starter.h"
#include "app/recognition_outcome.h"

namespace sorvanel {

class RecognitionWorker : public QObject {
  Q_OBJECT

 public:
  explicit RecognitionWorker(std::shared_ptr<AccessTokenKeeper> keeper, QObject* parent = nullptr);
  // Ends the thread when it is idle; abandons it when a job still runs.
  ~RecognitionWorker() override;

  // Whether a job runs now.
  bool Busy() const;

  // How many abandoned threads are still working on their job. While any is, the
  // program must end without tearing down what they may still use (see the program
  // entry); each ends by itself within the web limits.
  static int AbandonedRunning();

  // From now on, whenever a token fetch finds no service to ask, starts the local one
  // through `starter` and waits for it (local_service_starter.h), on the thread;
  // ServiceStarting comes before and ServiceStartEnded after, on the GUI thread.
  // REQUIRES: no job has started yet.
  void SetServiceStarter(std::shared_ptr<LocalServiceStarter> starter);

  // Fetches the access token into the keeper; TokenFetched follows. False when busy.
  [[nodiscard]] bool StartTokenFetch();

  // Recognises the pictures of `paths` (files and folders, full paths), as described at
  // the top; RecognitionFinished follows with one outcome per listed file, in order.
  // `name`, when not empty, is how the user knows a single picture that has no file
  // name of its own (a pasted one). False when busy.
  [[nodiscard]] bool StartRecognition(const QStringList& paths, const QString& name = QString());

 signals:
  void TokenFetched();
  // The `number`th picture of `count` (from 1) is about to be sent.
  void Progress(const QString& name, int number, int count);
  void RecognitionFinished(const std::vector<sorvanel::RecognitionOutcome>& outcomes);
  // The local service is being started, and the start has ended: `answers` tells
  // whether it answers now.
  void ServiceStarting();
  void ServiceStartEnded(bool answers);

 private:
  struct Shared;
  struct Job;
  // Runs, on the GUI thread, what the thread has posted so far.
  Q_INVOKABLE void RunPosted();
  bool Start(Job job);
  void Finish(const Job& job, std::vector<RecognitionOutcome> outcomes);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_RECOGNITION_WORKER_H_
