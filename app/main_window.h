// Sorvanel's one window: a large edit box that shows the text recognised in pictures
// that the user drops on the window, pastes, captures from the screen or names on the
// program's command line.
//
// MainWindow holds the form (caption "Sorvanel", a fixed client area of 445 x 445, or
// less where the screen is smaller (window_geometry.h), centred on the screen, the edit
// box 编辑框2 and the drop target 拖放对象1) and wires it: while it is created it
// switches file drops on (for drags that hold a picture or a folder), registers itself
// for drops and fetches the access token. Every way in ends on one road: a drop, a
// paste of picture files, a picture on the command line, and pasted image data or a
// captured region (through a temporary file) are recognised on the worker thread, one
// request at a time; meanwhile the window shows a busy cursor and the caption names
// the picture under way, keeps repainting and refuses drops. The pictures' texts then
// replace the box's content, as one undo step, an empty line between two pictures'
// texts; when none gave text the box is emptied and its placeholder says why.
//
// Thread safety: a widget of the GUI thread; use it there only.
// Neutral result: a failed recognition shows as an empty edit box whose grey
// placeholder tells what happened.
#ifndef SORVANEL_APP_MAIN_WINDOW_H_
#define SORVANEL_APP_MAIN_WINDOW_H_

#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/access_token_keeper.h"
#include "app/local_service_starter.h"
#include "app/recognition_outcome.h"

namespace sorvanel {

class DropTarget;
class EditBox;
class RecognitionWorker;
class RegionCapture;
class TemporaryPicture;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The form's client area and the edit box's place in it, where the screen has room.
  static constexpr QSize kClientSize{445, 445};
  static constexpr QRect kEditBoxRect{4, 5, 445 - 4 - 4, 445 - 5 - 4};

  // Builds the form and runs OnCreated. The keeper holds the access token; it may
  // outlive the window (a request under way at close still uses it).
  // With a `starter`, a token fetch that finds no service starts the local one
  // (local_service_starter.h), and the placeholder says so while the window waits.
  explicit MainWindow(std::shared_ptr<AccessTokenKeeper> keeper,
                      std::shared_ptr<LocalServiceStarter> starter = nullptr,
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  DropTarget* Target() const { return dropTarget_; }
  // Whether a request is under way.
  bool Busy() const { return busy_; }

  // The created handler: file drops on, the window registered for drops, the token
  // fetch started.
  void OnCreated();
  // The files-received handler: recognises the pictures of `paths` (files and
  // folders), in order.
  void OnFileReceived(const QStringList& paths);
  // Recognises the pictures given on the program's command line, once the start-up
  // token fetch has ended.
  void OpenPictures(const QStringList& paths);
  // Starts a region capture (Ctrl+Shift+A, the context menu's entry).
  void CaptureRegion();

 signals:
  // The edit box's content was replaced by the result of a recognition.
  void ContentReplaced();
  // A request ended and drops are accepted again.
  void Idle();

 private:
  void Recognize(const QStringList& paths, const QString& name = QString());
  void RecognizePicture(const QImage& picture, const QString& name);
  void ShowOutcomes(const std::vector<RecognitionOutcome>& outcomes);
  void ShowFailure(const QString& placeholder);
  void SetBusy(bool busy);

  EditBox* editBox_ = nullptr;
  DropTarget* dropTarget_ = nullptr;
  RecognitionWorker* worker_ = nullptr;
  RegionCapture* capture_ = nullptr;
  std::unique_ptr<TemporaryPicture> temporary_;  // a pasted or captured picture's file
  QStringList waiting_;  // pictures of the command line, until the token fetch ends
  bool busy_ = false;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_MAIN_WINDOW_H_
