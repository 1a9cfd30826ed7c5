/*
 * Holds one process-wide language table and fills it from the tab-separated language file, decoded
 * as code page 1252. The first non-empty line is a header naming the language columns. Each later
 * line is an entry: its number in field 2, its kind in field 3, and its text in the chosen
 * language's column. ApplyLanguage walks an object tree and writes the caption and hint entries
 * whose number matches each object's tag, and LanguageText looks up messages. Lookups find nothing
 * until LoadLanguageFile has run, and FreeLanguageTable empties the table again.
 * LoadQtTranslations separately swaps in Qt's own translation for the same language numbers.
 */
#include "settings/language.h"

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "settings/text_lines.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMetaProperty>
#include <QStandardPaths>
#include <QTranslator>

#include <memory>

namespace {

constexpr int kLanguageFileCodePage = 1252;
constexpr QChar kTab = QLatin1Char('\t');

struct LanguageTable {
    std::array<int, kLanguageCount> columns{};
    std::vector<TObjLanguage> captions;
    std::vector<TMsgLanguage> messages;
    bool created = false;
};

LanguageTable& table() {
    // A function-local static, built on first use and shared by every function here.
    static LanguageTable t;
    return t;
}

std::function<void(const QString&)>& errorHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

void reportError(const QString& message) {
    // The handler is looked up on each report, so one installed later takes effect at once.
    if (errorHandler()) {
        errorHandler()(message);
    } else {
        qWarning().noquote() << message;
    }
}

int decimalOrZero(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

bool hasWritableProperty(const QObject* object, const char* name) {
    // Only properties declared in the meta-object count; setProperty on an undeclared name would
    // add a dynamic property instead.
    const int index = object->metaObject()->indexOfProperty(name);
    return index >= 0 && object->metaObject()->property(index).isWritable();
}

// Caption for object; false when it has nowhere to show one.
bool setCaption(QObject* object, bool isTop, const QString& text) {
    // The top widget always gets its window title, even if it also has a "text" property; a top
    // object that is no widget goes on to "text" and "title".
    if (isTop && object->isWidgetType()) {
        return object->setProperty("windowTitle", text);
    }
    // "text" is tried first, so an object with both properties takes the caption as "text".
    for (const char* name : {"text", "title"}) {
        if (hasWritableProperty(object, name)) {
            return object->setProperty(name, text);
        }
    }
    // A widget with no text of its own (a dialog the window owns, a form inside a child
    // window frame): its caption is its window title.
    return object->isWidgetType() && object->setProperty("windowTitle", text);
}

bool setHint(QObject* object, const QString& text) {
    if (!hasWritableProperty(object, "toolTip")) {
        return false;
    }
    object->setProperty("toolTip", text);
    // inherits() matches by class name, so subclasses of QAction also get the status tip.
    if (object->inherits("QAction") && hasWritableProperty(object, "statusTip")) {
        object->setProperty("statusTip", text);
    }
    return true;
}

void applyTo(QObject* object, bool isTop) {
    // An object without the property reads 0, as does an entry whose number failed to parse, so
    // such objects and entries never meet.
    const int tag = tagOf(object);
    if (tag != 0) {
        // Every entry with the tag is applied in file order, so a later 'C' overwrites an earlier
        // caption.
        for (const TObjLanguage& entry : table().captions) {
            if (entry.number != tag) {
                continue;
            }
            if (entry.kind == QLatin1Char('H')) {
                if (!setHint(object, entry.text)) {
                    reportError(QStringLiteral("Language hint %1.").arg(tag) +
                                object->objectName());
                }
            } else if (entry.kind == QLatin1Char('C')) {
                if (!setCaption(object, isTop, entry.text)) {
                    reportError(QStringLiteral("Language caption %1.").arg(tag) +
                                object->objectName());
                }
            }
        }
    }
    // A copy: setting a caption may make a widget create or drop helper children.
    const QObjectList children = object->children();
    for (QObject* child : children) {
        applyTo(child, false);
    }
}

}  // namespace

// Trace for "a\tb\tc": n=2 skips one tab (start 2) and ends at the next tab, giving "b"; n=3 finds
// no closing tab and returns "c"; n=4 runs out of tabs and returns "". For "a\t\tc", n=2 gives "".
QString ExtractField(int n, const QString& line, QChar separator) {
    if (n < 1) {
        return QString();
    }
    // The line counts as having a separator before its first and after its last field.
    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype next = line.indexOf(separator, start);
        if (next < 0) {
            return QString();
        }
        start = next + 1;
    }
    const qsizetype end = line.indexOf(separator, start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

void ReadLanguageHeader(const QString& line) {
    LanguageTable& t = table();
    // Names match case-insensitively, and a name repeated in a later field wins. Fields past the
    // line's end are empty and never match.
    for (int field = 1; field <= kHeaderFieldsScanned; ++field) {
        const QString name = ExtractField(field, line, kTab).toUpper();
        for (int k = 0; k < kLanguageCount; ++k) {
            if (name == QString::fromLatin1(LanguageNames[size_t(k)]).toUpper()) {
                t.columns[size_t(k)] = field;
            }
        }
    }
}

void AddLanguageEntry(int languageNr, const QString& line) {
    LanguageTable& t = table();
    // The kind is uppercased, so "c" counts as 'C'. Only its first letter is kept: "CAPTION" is
    // stored as 'C', while "M" becomes a caption of kind 'M' that is never applied.
    const QString kind = ExtractField(3, line, kTab).toUpper();
    // A number that is not decimal reads as 0. A message numbered 0 can still be fetched with
    // LanguageText(0).
    const int number = decimalOrZero(ExtractField(2, line, kTab));
    const int column =
        languageNr >= 1 && languageNr <= kLanguageCount ? t.columns[size_t(languageNr - 1)] : 0;
    // When the header does not name the chosen language, entries are still added, with empty text.
    const QString text = column > 0 ? ExtractField(column, line, kTab) : QString();
    if (kind == QLatin1String("MSG")) {
        t.messages.push_back(TMsgLanguage{number, text});
    } else if (!kind.isEmpty()) {
        t.captions.push_back(TObjLanguage{number, kind.at(0), text});
    }
}

bool LoadLanguageFile(const QString& fileName, int languageNr) {
    QFile file(fileName);
    // A missing file returns before anything is cleared, so the earlier table survives.
    if (!file.exists()) {
        return false;
    }
    if (languageNr < 1 || languageNr > kLanguageCount) {
        languageNr = 1;
    }
    LanguageTable& t = table();
    // The table is cleared and marked created before the file is opened, so a read that raises
    // leaves an empty but created table.
    t.columns.fill(0);
    t.captions.clear();
    t.messages.clear();
    t.created = true;
    if (!file.open(QIODevice::ReadOnly)) {
        throw ostrel::Error("Unable to read " +
                            QFileInfo(fileName).absoluteFilePath().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ostrel::Error("Unable to read " +
                            QFileInfo(fileName).absoluteFilePath().toStdString());
    }
    const QString text = QString::fromStdString(ostrel::decodeCodePage(
        std::string_view(bytes.constData(), size_t(bytes.size())), kLanguageFileCodePage));
    // The first non-empty line is taken as the header even if it names no language.
    bool header = true;
    for (const QString& line : splitTextLines(text)) {
        if (line.isEmpty()) {
            continue;
        }
        if (header) {
            ReadLanguageHeader(line);
            header = false;
        } else {
            AddLanguageEntry(languageNr, line);
        }
    }
    return true;
}

void ApplyLanguage(QObject* window) {
    if (window != nullptr) {
        applyTo(window, true);
    }
}

// The first matching message wins, unlike captions, where every match is applied.
void LanguageText(int number, QString& text) {
    for (const TMsgLanguage& entry : table().messages) {
        if (entry.number == number) {
            text = entry.text;
            return;
        }
    }
}

QString LanguageText(int number) {
    QString text;
    LanguageText(number, text);
    return text;
}

QString LanguageText(int number, const char* fallback) {
    const QString text = LanguageText(number);
    // A message present with empty text also gives the fallback.
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

void FreeLanguageTable(bool keepLists) {
    LanguageTable& t = table();
    if (!t.created) {
        return;
    }
    t.captions.clear();
    t.messages.clear();
    // With keepLists true, the lists are emptied but keep their capacity, and the table stays
    // marked as created.
    if (!keepLists) {
        t.captions.shrink_to_fit();
        t.messages.shrink_to_fit();
        t.created = false;
    }
}

QString languageFilePath() {
    const QString name = QLatin1String(kLanguageFileName);
    // Candidates are tried in order, so a file in the current directory wins over the installed
    // ones. The bare name returned when none exists is later opened relative to the current
    // directory.
    QStringList candidates{QDir::current().filePath(name)};
    if (QCoreApplication::instance() != nullptr) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        candidates << QDir(exeDir).filePath(name);
        candidates << QDir(exeDir).filePath(QStringLiteral("../share/ostrelviewer/") + name);
    }
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation)) {
        candidates << QDir(dir).filePath(name);
    }
    for (const QString& path : candidates) {
        if (QFileInfo(path).isFile()) {
            return QDir::cleanPath(path);
        }
    }
    return name;
}

QString LanguageCode(int languageNr) {
    static const char* const codes[kLanguageCount] = {"en", "de", "es", "fr", "it"};
    if (languageNr < 1 || languageNr > kLanguageCount)
        languageNr = 1;
    return QLatin1String(codes[languageNr - 1]);
}

bool LoadQtTranslations(int languageNr) {
    // The static owns the translator, keeping it alive for as long as it is installed.
    static std::unique_ptr<QTranslator> installed;
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (installed) {
        // The old translator is removed before loading the new one, so a failed load leaves no Qt
        // translation installed, not the previous one.
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString code = LanguageCode(languageNr);
    // English installs nothing; Qt's built-in texts are already English.
    if (code == QLatin1String("en"))
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

void setLanguageErrorHandler(std::function<void(const QString&)> handler) {
    errorHandler() = std::move(handler);
}

const std::array<int, kLanguageCount>& LanguageColumn() {
    return table().columns;
}
const std::vector<TObjLanguage>& CaptionEntries() {
    return table().captions;
}
const std::vector<TMsgLanguage>& MessageEntries() {
    return table().messages;
}
bool LanguageTableCreated() {
    return table().created;
}
