#pragma once
// Widget tests never block in a message box: every message the program shows through its
// presenter is recorded here. A test takes the messages it expects; a message it leaves
// behind fails the test, so an unexpected error cannot pass unseen.

#include <QString>
#include <QStringList>

#include <vector>

#include "jobdata/guard.h"

struct ShownMessage {
    MessageIcon icon;
    QString text;
};

// The messages shown since the last take, oldest first; the record is emptied.
std::vector<ShownMessage> takeShownMessages();
// The same, texts only.
QStringList takeShownTexts();
