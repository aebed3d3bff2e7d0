/*
 * Builds the form and routes every way in (a drop, a paste of files or of image data, a region
 * capture, pictures from the command line) to Recognize, which hands the paths to the
 * RecognitionWorker. Pasted and captured images are first written to a TemporaryPicture, held in
 * temporary_ until RecognitionFinished. busy_ is the shared state: while it is set, drops are
 * paused, captures and image pastes are refused, and command-line pictures wait in waiting_.
 * SetBusy(false) on TokenFetched or RecognitionFinished restores the cursor and emits Idle.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <utility>

#include "app/drop_target.h"
#include "app/edit_box.h"
#include "app/picture_list.h"
#include "app/recognition_worker.h"
#include "app/region_capture.h"
#include "app/shown_text.h"
#include "app/temporary_picture.h"
#include "app/window_geometry.h"
#include "app/window_texts.h"
#include "client/service_config.h"

namespace sorvanel {

MainWindow::MainWindow(std::shared_ptr<AccessTokenKeeper> keeper,
                       std::shared_ptr<LocalServiceStarter> starter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(WindowTexts::Caption());
  // With no screen yet, FittedClientSize is given an area exactly kClientSize, so the client keeps
  // its full 445 x 445.
  const QRect available = screen() ? screen()->availableGeometry() : QRect(QPoint(), kClientSize);
  const QSize client = FittedClientSize(available);
  setFixedSize(client);
  // The frame's corner: the window manager knows its frame, the window does not yet.
  move(CentredWindowPosition(client, available));

  editBox_ = new EditBox(this);
  // The rectangle comes from the fitted client size, so the box shrinks with the window on a small
  // screen.
  editBox_->setGeometry(EditBoxRect(client));
  editBox_->SetPlaceholder(WindowTexts::StartHint());
  connect(editBox_, &EditBox::FilesPasted, this, &MainWindow::OnFileReceived);
  connect(editBox_, &EditBox::PictureDataPasted, this, [this](const QImage& picture) {
    RecognizePicture(picture, WindowTexts::PastedPictureName());
  });
  connect(editBox_, &EditBox::CaptureRequested, this, &MainWindow::CaptureRegion);

  dropTarget_ = new DropTarget(this);
  dropTarget_->setObjectName(QString::fromUtf8("拖放对象1"));
  // The filter runs during a drag and reads each dragged file's first bytes; a drag with no
  // picture and no folder is refused before the drop.
  dropTarget_->SetFileFilter(HoldsPictureOrFolder);
  connect(dropTarget_, &DropTarget::FilesReceived, this, &MainWindow::OnFileReceived);

  capture_ = new RegionCapture(this);
  connect(capture_, &RegionCapture::Captured, this, [this](const QImage& picture) {
    RecognizePicture(picture, WindowTexts::CapturedRegionName());
  });
  connect(capture_, &RegionCapture::Failed, this, [this](const QString& reason) {
    if (!busy_) ShowFailure(WindowTexts::CaptureFailed(reason));
  });
  auto* captureKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
  connect(captureKey, &QShortcut::activated, this, &MainWindow::CaptureRegion);

  worker_ = new RecognitionWorker(std::move(keeper), this);
  if (starter) {
    // The log path is copied before the starter is moved into the worker, because the moved-from
    // pointer can no longer reach its settings.
    const QString log = starter->settings().logFile;
    worker_->SetServiceStarter(std::move(starter));
    connect(worker_, &RecognitionWorker::ServiceStarting, this,
            [this] { editBox_->SetPlaceholder(WindowTexts::StartingService()); });
    connect(worker_, &RecognitionWorker::ServiceStartEnded, this, [this, log](bool answers) {
      editBox_->SetPlaceholder(answers ? WindowTexts::StartHint()
                                       : WindowTexts::ServiceDidNotStart(log));
    });
  }
  connect(worker_, &RecognitionWorker::TokenFetched, this, [this] {
    SetBusy(false);
    // std::exchange empties waiting_ before the call, so the command-line pictures are sent once,
    // not again at a later token fetch.
    if (!waiting_.isEmpty()) Recognize(std::exchange(waiting_, {}));
  });
  connect(worker_, &RecognitionWorker::Progress, this,
          [this](const QString& name, int number, int count) {
            setWindowTitle(WindowTexts::RecognisingCaption(name, number, count));
          });
  connect(worker_, &RecognitionWorker::RecognitionFinished, this,
          [this](const std::vector<RecognitionOutcome>& outcomes) {
            temporary_.reset();  // the request is over: its file goes
            setWindowTitle(WindowTexts::Caption());
            ShowOutcomes(outcomes);
            SetBusy(false);
          });

  OnCreated();
}

MainWindow::~MainWindow() {
  // A window closed mid-request still holds the cursor that SetBusy(true) pushed; popping it here
  // keeps Qt's override-cursor stack balanced.
  if (busy_) QApplication::restoreOverrideCursor();
}

void MainWindow::OnCreated() {
  dropTarget_->SetAcceptFiles(true);
  // The result is not looked at: a window of our own is always accepted.
  (void)dropTarget_->RegisterDropWindow(winId());
  // The window becomes busy only when a fetch actually began; only then does OpenPictures hold its
  // paths in waiting_.
  if (worker_->StartTokenFetch()) SetBusy(true);
}

void MainWindow::OnFileReceived(const QStringList& paths) { Recognize(paths); }

void MainWindow::OpenPictures(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // During the start-up fetch the paths are kept rather than sent; a second call replaces the
  // first call's paths.
  if (busy_) {
    waiting_ = paths;
  } else {
    Recognize(paths);
  }
}

void MainWindow::CaptureRegion() {
  if (!busy_) capture_->Start();
}

void MainWindow::Recognize(const QStringList& paths, const QString& name) {
  if (worker_->StartRecognition(paths, name)) SetBusy(true);
}

void MainWindow::RecognizePicture(const QImage& picture, const QString& name) {
  // A second picture is refused while a request runs, so temporary_ still holds the file of the
  // request under way.
  if (busy_) return;
  temporary_ = std::make_unique<TemporaryPicture>(picture);
  // An empty path means the picture could not be written. It is then shown as a single kUnreadable
  // outcome, the way the worker's results are shown.
  if (temporary_->path().isEmpty()) {
    temporary_.reset();
    RecognitionOutcome unwritable;
    unwritable.kind = OutcomeKind::kUnreadable;
    unwritable.name = name;
    unwritable.reason = WindowTexts::NoTemporaryFile();
    return ShowOutcomes({unwritable});
  }
  Recognize({temporary_->path()}, name);
}

void MainWindow::ShowOutcomes(const std::vector<RecognitionOutcome>& outcomes) {
  const QString text = ShownText(outcomes);
  // Empty text means that no outcome gave any text; the placeholder then explains why, using the
  // outcomes and the service host.
  if (text.isEmpty()) {
    ShowFailure(WindowTexts::Placeholder(outcomes, FromLibraryText(ServiceHost())));
    return;
  }
  // Restores the start hint, which an earlier failure or a service start may have replaced.
  editBox_->SetPlaceholder(WindowTexts::StartHint());
  editBox_->ReplaceContent(text);
  emit ContentReplaced();
}

void MainWindow::ShowFailure(const QString& placeholder) {
  editBox_->SetPlaceholder(placeholder);
  // Emptying the content is what makes the grey placeholder visible.
  editBox_->ReplaceContent(QString());
  emit ContentReplaced();
}

void MainWindow::SetBusy(bool busy) {
  // Acting only on a change keeps setOverrideCursor and restoreOverrideCursor paired. Two calls
  // with true would otherwise push two cursors that one restore cannot pop, and Idle is emitted
  // only on the change from busy to idle.
  if (busy == busy_) return;
  busy_ = busy;
  dropTarget_->SetPaused(busy);
  if (busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QApplication::restoreOverrideCursor();
    emit Idle();
  }
}

}  // namespace sorvanel
