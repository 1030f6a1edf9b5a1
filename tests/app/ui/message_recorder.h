// Answers message boxes without showing them and keeps what each one said.
#pragma once

#include <QList>
#include <QString>

#include "platform/ui/MessageBox.h"

struct MessageRecorder {
    struct Box {
        QString text, caption;
        unsigned type;
    };
    QList<Box> boxes;
    int answer = kIdOk;

    MessageRecorder() {
        SetMessageBoxHook(
            [this](QWidget*, const QString& text, const QString& caption, unsigned type) {
                boxes.append({text, caption, type});
                return answer;
            });
    }
    ~MessageRecorder() { SetMessageBoxHook({}); }
    QString last() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
};
