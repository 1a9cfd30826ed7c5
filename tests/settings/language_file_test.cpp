// The shipped language file: readable as Windows-1252, five language columns, and a text in
// every language for every Tag the windows carry and every message the program asks for.
#include "settings/language.h"

#include "platform/core/codepage.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSet>

#include <set>
#include <utility>

namespace {

const QString kFile = QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng");

std::vector<int> captionTags() {
    std::vector<int> tags;
    for (int t = 20; t <= 42; ++t)
        tags.push_back(t);
    for (int t = 3000; t <= 3003; ++t)
        tags.push_back(t);
    for (int t = 4000; t <= 4003; ++t)
        tags.push_back(t);
    for (int t = 6000; t <= 6008; ++t)
        tags.push_back(t);
    for (int t = 7000; t <= 7004; ++t)
        tags.push_back(t);
    for (int t = 7006; t <= 7014; ++t)
        tags.push_back(t);
    for (int t = 1010; t <= 1014; ++t)
        tags.push_back(t);
    for (int t : {52, 100, 101, 2000, 50, 51, 4007, 5000, 48, 49, 8000, 1101, 5107})
        tags.push_back(t);
    return tags;
}
const std::vector<int> kHintTags = {1010, 1011, 1012, 1013, 1014, 5101, 5102, 5105};
const std::vector<int> kMessages = {5,  10, 11,   12,   13,   14,   16,  17,
                                    18, 19, 2001, 2002, 2003, 2004, 2005};

class LanguageFileTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { FreeLanguageTable(false); }
};

TEST(LanguageFile, IsWindows1252WithFiveLanguageColumns) {
    QFile file(kFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kFile.toStdString();
    const QByteArray bytes = file.readAll();
    const std::string text =
        ostrel::decodeCodePage(std::string_view(bytes.constData(), size_t(bytes.size())), 1252);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos)
        << "a byte Windows-1252 leaves undefined";
    // Accented letters written as UTF-8 would decode to "Ã" pairs.
    EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << "UTF-8 text in the file";
    ASSERT_TRUE(LoadLanguageFile(kFile, 1));
    for (int k = 0; k < kLanguageCount; ++k) {
        EXPECT_GT(LanguageColumn()[size_t(k)], 3) << LanguageNames[size_t(k)];
    }
    FreeLanguageTable(false);
}

TEST_P(LanguageFileTest, EveryTagAndMessageHasText) {
    const int language = GetParam();
    ASSERT_TRUE(LoadLanguageFile(kFile, language));
    std::set<std::pair<int, QChar>> seen;
    for (const TObjLanguage& e : CaptionEntries()) {
        EXPECT_TRUE(seen.insert({e.number, e.kind}).second)
            << "Tag " << e.number << " kind " << QString(e.kind).toStdString() << " twice";
        EXPECT_FALSE(e.text.isEmpty()) << "Tag " << e.number << " language " << language;
    }
    auto has = [](int tag, QChar kind) {
        for (const TObjLanguage& e : CaptionEntries()) {
            if (e.number == tag && e.kind == kind && !e.text.isEmpty())
                return true;
        }
        return false;
    };
    for (int tag : captionTags()) {
        EXPECT_TRUE(has(tag, 'C')) << "caption of Tag " << tag << " in language " << language;
    }
    for (int tag : kHintTags) {
        EXPECT_TRUE(has(tag, 'H')) << "hint of Tag " << tag << " in language " << language;
    }
    for (int number : kMessages) {
        EXPECT_FALSE(LanguageText(number).isEmpty())
            << "message " << number << " in language " << language;
    }
}

TEST_P(LanguageFileTest, LanguageMenuNamesEachLanguage) {
    // Tags 30..34 are the items of the language menu: five different names in every language.
    const int language = GetParam();
    ASSERT_TRUE(LoadLanguageFile(kFile, language));
    QSet<QString> names;
    for (const TObjLanguage& e : CaptionEntries()) {
        if (e.number >= 30 && e.number <= 34)
            names.insert(e.text);
    }
    EXPECT_EQ(names.size(), 5);
}

// The captions that share one dialog or one menu: in every language each has an accelerator
// of its own, so Alt and a letter always reaches one control. A number is a caption's Tag,
// or a message where no caption has it (9520, the Window menu's entry of the window list).
TEST_P(LanguageFileTest, AcceleratorsAreUniqueInEveryDialogAndMenu) {
    struct Group {
        const char* name;
        std::vector<int> numbers;
    };
    const std::vector<Group> groups = {
        {"job dialog", {50, 51}},
        {"installation list", {3001, 3002, 3003, 50, 51}},
        {"field selection",
         {7001, 7002, 7003, 7004, 7006, 7007, 7008, 7009, 7010, 7011, 7012, 7013, 7014, 50, 51}},
        {"menu bar", {20, 22, 27, 37, 35}},
        {"job menu", {23, 24, 25, 26, 9600}},
        {"options menu", {28, 52, 29}},
        {"window menu", {38, 39, 40, 41, 42, 9520}},
    };
    const int language = GetParam();
    ASSERT_TRUE(LoadLanguageFile(kFile, language));
    auto caption = [](int number) {
        for (const TObjLanguage& e : CaptionEntries()) {
            if (e.number == number && e.kind == 'C')
                return e.text;
        }
        return LanguageText(number);
    };
    for (const Group& g : groups) {
        QSet<QChar> keys;
        for (int number : g.numbers) {
            const QString text = caption(number);
            const qsizetype amp = text.indexOf('&');
            ASSERT_TRUE(amp >= 0 && amp + 1 < text.size())
                << g.name << ": no accelerator in \"" << text.toStdString() << "\" language "
                << language;
            const QChar key = text[amp + 1].toLower();
            EXPECT_FALSE(keys.contains(key))
                << g.name << ": Alt+" << QString(key).toStdString() << " twice, in \""
                << text.toStdString() << "\" language " << language;
            keys.insert(key);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFileTest, ::testing::Range(1, kLanguageCount + 1));

}  // namespace
