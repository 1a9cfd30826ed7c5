#pragma once
// The language table: captions, hints and numbered messages in one of five languages,
// loaded from the tab-separated language file "OstrelViewer.lng".
//
// Every object that shows text carries its numeric Tag as the dynamic property "tag"
// (see setTag); Tag 0 takes nothing from the table.

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <vector>

inline constexpr const char* kTagProperty = "tag";
inline void setTag(QObject* object, int tag) {
    object->setProperty(kTagProperty, tag);
}
inline int tagOf(const QObject* object) {
    return object->property(kTagProperty).toInt();
}

// Fills the table for language n (1..5; anything else counts as 1). False when the file
// does not exist; the table then keeps what it held.
bool LoadLanguageFile(const QString& fileName, int languageNr);

// Writes captions and hints into window (first) and the objects it owns, recursively in
// creation order (QObject::children()), actions included. For an object whose Tag is not 0,
// every caption entry of that number is applied in file order:
// - 'C': the window passed in gets its "windowTitle"; any other object its "text" (buttons,
//   labels, check boxes, actions) or else its "title" (menus, group boxes); a widget with
//   neither (a dialog the window owns) gets its "windowTitle";
// - 'H': "toolTip", and "statusTip" too for an action;
// - other kinds: nothing.
// An object that cannot take the text is reported through the error handler as
// "Language caption n." / "Language hint n." followed by its objectName(); the remaining
// entries are still applied.
void ApplyLanguage(QObject* window);

// Sets text to the first message entry with that number; leaves it unchanged when none.
void LanguageText(int number, QString& text);
// The text of message number, empty when there is none.
QString LanguageText(int number);
// The text of message number, or fallback (UTF-8) when the table has none (no language
// file, or an entry the file lacks).
QString LanguageText(int number, const char* fallback);

// Frees every entry; with keepLists false also the lists themselves.
void FreeLanguageTable(bool keepLists);

// Field n (1-based) of line split at separator, after a separator is put before and after
// the line; empty when the line does not reach it.
QString ExtractField(int n, const QString& line, QChar separator);

// Puts Qt's own texts (standard dialogs and buttons, context menus, key names) into language
// n (1..5; anything else counts as 1) by installing Qt's translation of its base module;
// English removes it. False when that translation is not installed (the texts then stay
// English). Needs the application object; replaces the one installed before.
bool LoadQtTranslations(int languageNr);
// The language code of language n: "en", "de", "es", "fr", "it".
QString LanguageCode(int languageNr);

// Where the language file is found: the current folder, next to the executable, then the
// installed data folder. Returns the first existing path, else the bare file name.
QString languageFilePath();

// Shows "Language hint n.<name>" / "Language caption n.<name>" errors; the application
// installs one that opens a message box. Without one they go to the debug output.
void setLanguageErrorHandler(std::function<void(const QString&)> handler);

// --- The table itself, for the windows that read it and for tests ---

inline constexpr const char* kLanguageFileName = "OstrelViewer.lng";
inline constexpr int kLanguageCount = 5;
// Header names of languages 1..5, at index n-1.
inline constexpr std::array<const char*, kLanguageCount> LanguageNames = {
    "English", "German", "Spanish", "French", "Italian"};
// Header fields beyond this one are not looked at.
inline constexpr int kHeaderFieldsScanned = 20;

// A caption or hint entry: the Tag, the kind character ('C' caption, 'H' hint, anything
// else never applied) and the text.
struct TObjLanguage {
    int number = 0;
    QChar kind;
    QString text;
};

// A numbered message.
struct TMsgLanguage {
    int number = 0;
    QString text;
};

// Column (1-based field number) of languages 1..5 at index n-1; 0 = the header names none.
const std::array<int, kLanguageCount>& LanguageColumn();
// Both lists in file order; empty before the first load.
const std::vector<TObjLanguage>& CaptionEntries();
const std::vector<TMsgLanguage>& MessageEntries();
// True once a load has created the lists and until FreeLanguageTable(false).
bool LanguageTableCreated();

// Fills LanguageColumn from a header line.
void ReadLanguageHeader(const QString& line);
// Appends one entry line for language n (1..5) to the caption or message list.
void AddLanguageEntry(int languageNr, const QString& line);
