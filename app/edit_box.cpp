#include "app/edit_box.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

#include "app/picture_list.h"
#include "app/window_texts.h"

namespace sorvanel {
namespace {

// GNOME's and other file managers' own clipboard format for copied files: "copy" or
// "cut", then one URI a line. Some put no text/uri-list beside it.
constexpr char kCopiedFilesFormat[] = "x-special/gnome-copied-files";

}  // namespace

EditBox::EditBox(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QString::fromUtf8("编辑框2"));
  // Multi-line, wrapped at the box's width (at word boundaries, a long word anywhere);
  // no scroll bars, the view still follows the caret.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setReadOnly(false);
  setTabChangesFocus(false);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // Black on white; without focus the selection is drawn as plain text, i.e. hidden.
  QPalette colours = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, Qt::white);
    colours.setColor(group, QPalette::Text, Qt::black);
  }
  colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  setPalette(colours);
  // Drops over the box go to the window's drop target, never into the text.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
}

void EditBox::ReplaceContent(const QString& text) {
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  // The caret and the view at the top, as after setting a text anew.
  cursor.movePosition(QTextCursor::Start);
  setTextCursor(cursor);
}

void EditBox::SetPlaceholder(const QString& text) {
  setPlaceholderText(text);
  viewport()->update();
}

QStringList EditBox::CopiedFiles(const QMimeData* data) {
  QList<QUrl> urls;
  if (data->hasUrls()) {
    urls = data->urls();
  } else if (data->hasFormat(kCopiedFilesFormat)) {
    const QList<QByteArray> lines = data->data(kCopiedFilesFormat).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
      if (!lines[i].trimmed().isEmpty()) urls.append(QUrl(QString::fromUtf8(lines[i].trimmed())));
    }
  }
  QStringList files;
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  return files;
}

bool EditBox::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasImage() || !CopiedFiles(source).isEmpty() ||
         QPlainTextEdit::canInsertFromMimeData(source);
}

void EditBox::insertFromMimeData(const QMimeData* source) {
  const QStringList files = CopiedFiles(source);
  // Copied files that hold a picture or a folder are recognised; other copied files
  // paste as their names, as before.
  if (!files.isEmpty() && HoldsPictureOrFolder(files)) {
    emit FilesPasted(files);
    return;
  }
  if (files.isEmpty() && source->hasImage()) {
    const QImage picture = qvariant_cast<QImage>(source->imageData());
    if (!picture.isNull()) {
      emit PictureDataPasted(picture);
      return;
    }
  }
  QPlainTextEdit::insertFromMimeData(source);
}

void EditBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->addSeparator();
  QAction* capture = menu->addAction(WindowTexts::CaptureMenuEntry());
  capture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  connect(capture, &QAction::triggered, this, &EditBox::CaptureRequested);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace sorvanel
