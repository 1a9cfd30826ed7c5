#include "support/shown_messages.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

std::vector<ShownMessage>& record() {
    static std::vector<ShownMessage> messages;
    return messages;
}

class UncheckedMessages : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { record().clear(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Still inside the test: a failure added here counts against it.
        for (const ShownMessage& m : takeShownMessages()) {
            ADD_FAILURE() << "message shown but not checked by the test: " << m.text.toStdString();
        }
    }
};

// Installed before main runs, for every test program linked with this file.
const bool installed = [] {
    setMessagePresenter([](QWidget*, MessageIcon icon, const QString& text) {
        record().push_back({icon, text});
    });
    ::testing::UnitTest::GetInstance()->listeners().Append(new UncheckedMessages);
    return true;
}();

}  // namespace

std::vector<ShownMessage> takeShownMessages() {
    std::vector<ShownMessage> out;
    out.swap(record());
    return out;
}

QStringList takeShownTexts() {
    QStringList texts;
    for (const ShownMessage& m : takeShownMessages()) {
        texts << m.text;
    }
    return texts;
}
