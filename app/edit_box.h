// The window's edit box (编辑框2): a multi-line box that shows the recognised text and
// takes typed text, and the window's ways in besides a drop that go through it.
//
// - Paste (Ctrl+V, or the box's own Paste): a picture on the clipboard, as image data
//   or as copied picture files (or folders), is not pasted as text but handed to the
//   window (PictureDataPasted, FilesPasted); any other clipboard content pastes as
//   text, as in any edit box.
// - Its context menu holds, besides the standard entries, "Capture a region"
//   (CaptureRequested).
// - ReplaceContent puts a text in place of the whole content as one step of the box's
//   undo history: Ctrl+Z brings back what the box held, typed text included.
//
// Drops over the box are not taken as text: they go to the window's drop target.
//
// Thread safety: a widget of the GUI thread; use it there only.
// Neutral result: a paste the box cannot use is ignored.
#ifndef SORVANEL_APP_EDIT_BOX_H_
#define SORVANEL_APP_EDIT_BOX_H_

#include <QImage>
#include <QPlainTextEdit>
#include <QStringList>

namespace sorvanel {

class EditBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  // The form's settings: multi-line with wrapping and no scroll bars, a sunken border,
  // black on white with the selection hidden without focus, the default GUI font.
  explicit EditBox(QWidget* parent = nullptr);

  // Replaces the whole content by `text` as one undo step.
  void ReplaceContent(const QString& text);

  // Sets the grey placeholder that shows while the box is empty, and shows it at once
  // (QPlainTextEdit repaints only the caret's place when it changes in an empty box).
  void SetPlaceholder(const QString& text);

  // The local files and folders that `data` names (a file manager's copied files), in
  // order; empty when it names none. Pure function of the data.
  static QStringList CopiedFiles(const QMimeData* data);

 signals:
  void PictureDataPasted(const QImage& picture);
  void FilesPasted(const QStringList& paths);
  void CaptureRequested();

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_EDIT_BOX_H_
