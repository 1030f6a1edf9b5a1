#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "platform/ui/Translation.h"

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & 0xF0) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A table's message or caption is shown in the chosen language; composed texts that are no
// table's come as they are.
QString Translated(const QString& text) {
    return UiMessage(text);
}

int ShowOnGuiThread(QWidget* owner, const QString& shown_text, const QString& shown_caption,
                    unsigned type) {
    const QString text = Translated(shown_text);
    const QString caption = Translated(shown_caption);
    if (Hook()) return Hook()(owner, text, caption, type);
    const bool yes_no = (type & 0xF) == kMbYesNo;
    const bool yes_no_cancel = (type & 0xF) == kMbYesNoCancel;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (yes_no) buttons = QMessageBox::Yes | QMessageBox::No;
    if (yes_no_cancel) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(IconOf(type), caption, text, buttons, owner);
    if (yes_no || yes_no_cancel) {
        box.setDefaultButton((type & kMbDefButton2) ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(yes_no_cancel ? QMessageBox::Cancel : QMessageBox::No);
    }
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return kIdYes;
    if (answer == QMessageBox::No) return kIdNo;
    if (answer == QMessageBox::Cancel) return kIdCancel;
    return kIdOk;
}

}  // namespace

int DefaultAnswer(unsigned type) {
    if ((type & 0xF) == kMbYesNo || (type & 0xF) == kMbYesNoCancel)
        return (type & kMbDefButton2) ? kIdNo : kIdYes;
    return kIdOk;
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown()) return DefaultAnswer(type);
    if (QThread::currentThread() == app->thread())
        return ShowOnGuiThread(owner, text, caption, type);

    // A worker: run the box on the GUI thread and wait for the answer. The owner may go away
    // before the call is carried out, so it is watched. Should the call never be carried out
    // (the application ends first), Qt wakes the waiting worker and the default answer stands.
    int answer = DefaultAnswer(type);
    QPointer<QWidget> guarded(owner);
    QMetaObject::invokeMethod(
        app,
        [&] {
            if (QCoreApplication::closingDown()) return;
            answer = ShowOnGuiThread(guarded.data(), text, caption, type);
        },
        Qt::BlockingQueuedConnection);
    return answer;
}
