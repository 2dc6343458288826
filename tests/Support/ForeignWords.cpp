/*
 * Finds Latin-letter words in a text by taking away what is allowed to stay. Placeholders and
 * given texts go first and the rest is split into tokens; those that look like paths, file names
 * or numbers are dropped whole, and the letter runs of the others are looked up in a fixed list.
 * Words come back in text order, repeats included.
 */
#include "Support/ForeignWords.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velmora::test {

QStringList englishWordsIn(const QString& text, const QStringList& given)
{
    // Looked up with case, after the split into letter runs: Wi-Fi is checked as Wi and Fi, and
    // IPv6 as IPv.
    static const QSet<QString> namesAndUnits = {
        // units and abbreviations
        "KB", "MB", "GB", "TB", "PB", "EB", "GHz", "Mbit", "dBm", "ms", "s", "C", "W", "Ctrl", "DNS", "SSD", "SMART",
        "NVMe", "IMAP", "IP", "IPv", "TCP", "USB", "VPN", "NUL", "PDF", "pdf", "docx", "CAD", "UTF", "UTC", "SSL",
        "TLS", "Wi", "Fi",
        // names of programs, services, devices and companies
        "Quenfold", "QUENFOLD", "Linux", "Bluetooth", "Ethernet", "Gmail", "Hotmail", "Outlook", "Microsoft", "Office", "Word", "Excel", "LibreOffice",
        "Windows", "Firefox", "Safari", "iCloud", "iPhone", "iPad", "iOS", "Xcode", "DerivedData", "Java",
        "Python", "Gradle", "npm", "pip", "Yarn", "Parcel", "Ruff", "Sass", "Stylelint", "ESLint", "mypy", "pytest",
        "Vim", "systemd", "Secret", "Service", "Chrome", "Chromium", "Brave", "Edge", "Opera", "Vivaldi"};
    static const QRegularExpression token(QStringLiteral(R"re([^\s,;:()«»„“”"'!?…·›]+)re"));
    // A dot counts only at the start or between word characters: Thumbs.db is dropped, but a word
    // before a full stop is still checked.
    static const QRegularExpression notAWord(QStringLiteral(R"re([/~_{}$\\@#]|\w\.\w|^\.|^\d)re"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]+"));
    QString plain = text;
    plain.remove(QStringLiteral("%@"));
    // Longest first, so that a short given text never breaks up a longer one.
    QStringList parts = given;
    std::sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& part : parts) {
        // Replacing an empty string would put a space around every character and break all words
        // up.
        if (!part.isEmpty())
            plain.replace(part, QStringLiteral(" "));
    }
    QStringList words;
    for (auto t = token.globalMatch(plain); t.hasNext();) {
        const QString piece = t.next().captured();
        if (notAWord.match(piece).hasMatch())
            continue;
        for (auto w = latin.globalMatch(piece); w.hasNext();) {
            const QString word = w.next().captured();
            if (!namesAndUnits.contains(word))
                words.append(word);
        }
    }
    return words;
}

} // namespace velmora::test
