// A seeded corpus of mail for the mail benchmarks: header blocks cut to the
// seven fields a summary fetch asks for, as the server returns them, and raw
// message bodies of the kinds a preview meets. Header-only so each benchmark
// program includes it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <random>

namespace velmora::bench {

// One random engine, seeded in the constructor, drives everything here, and each call moves it on.
// The output therefore depends on the seed and on the sequence of calls made before: asking for
// messages first changes the header blocks that follow. Both public methods build their text from
// literal fragments, with choices drawn through two small helpers, and the message bodies come
// from the private builders below. To compare two runs, use the same seed and make the same calls
// in the same order.
class MailCorpus {
public:
    explicit MailCorpus(unsigned seed) : m_random(seed) {}

    // One block of FROM, SUBJECT, DATE, LIST-UNSUBSCRIBE, LIST-ID, PRECEDENCE
    // and AUTO-SUBMITTED lines (those present), CR LF line ends, ending in an
    // empty line.
    QByteArray headerBlock()
    {
        static const char* const domains[] = {"shop.example", "amazon.de", "news.example.org", "mail.linkedin.com",
                                              "bank.example", "friends.example", "uni.example.edu"};
        static const char* const locals[] = {"noreply", "anna", "info", "newsletter", "support", "ivan.petrov",
                                             "alerts+42", "team"};
        // The last subject puts two encoded words in different charsets side by side, so a decoder
        // has to switch charset within one field.
        static const char* const subjects[] = {
            "Your order has shipped",
            "=?UTF-8?B?0JLQsNGI0LDRgtCwINC/0L7RgNGK0YfQutCwINC1INC40LfQv9GA0LDRgtC10L3QsA==?=",
            "=?ISO-8859-1?Q?Caf=E9_cr=E8me_recipes_for_the_week?=",
            "Meeting notes and next steps for the quarterly planning",
            "=?windows-1251?B?z/Do4uXyLCDq4+ru4iDx6CDx6A==?= =?UTF-8?Q?_=E2=9C=93?=",
            "Weekly digest: 12 new posts in your groups"};
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        static const char* const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        const char* domain = pick(domains);
        QByteArray block;
        if (chance(3))
            block += QByteArray("From: ") + pick(locals) + "@" + domain + "\r\n";
        else
            block += QByteArray("From: \"=?UTF-8?Q?M=C3=BCller,_Anna?=\" <") + pick(locals) + "@" + domain + ">\r\n";
        const char* subject = pick(subjects);
        // The tab after CR LF marks the second line as a continuation, so it still belongs to
        // Subject.
        if (chance(4))
            block += QByteArray("Subject: ") + subject + "\r\n\t(continued on a folded line)\r\n";
        else
            block += QByteArray("Subject: ") + subject + "\r\n";
        // Days stop at 28, so each date exists in every month. Hours, minutes and seconds start at
        // 10 to have two digits without padding: a remainder of 13 gives hour 23. The weekday is
        // drawn separately and need not match the date.
        block += QByteArray("Date: ") + pick(weekdays) + ", " + QByteArray::number(1 + int(m_random() % 28)) + " "
            + pick(months) + " " + QByteArray::number(2015 + int(m_random() % 11)) + " "
            + QByteArray::number(10 + int(m_random() % 14)) + ":" + QByteArray::number(10 + int(m_random() % 50))
            + ":" + QByteArray::number(10 + int(m_random() % 50)) + (chance(2) ? " +0200 (EET)" : " -0700") + "\r\n";
        if (chance(2)) {
            block += QByteArray("List-Unsubscribe: <mailto:unsubscribe@") + domain
                + "?subject=unsubscribe>,\r\n <https://" + domain + "/unsubscribe?u=" + QByteArray::number(m_random())
                + "&list=weekly>\r\n";
            block += QByteArray("List-Id: Weekly news <weekly.") + domain + ">\r\n";
        }
        if (chance(3))
            block += "Precedence: bulk\r\n";
        if (chance(5))
            block += "Auto-Submitted: auto-generated\r\n";
        block += "\r\n";
        return block;
    }

    // Raw messages up to `maxBytes`: multipart alternatives, base64 and
    // quoted-printable texts, windows-1251 HTML, and (first) one body of
    // unclosed "<script" tags.
    QList<QByteArray> messages(int count, qsizetype maxBytes)
    {
        QList<QByteArray> result;
        QByteArray adversarial = "Content-Type: text/html\r\n\r\n";
        // The tag never gets its ">", so a parser looking for one runs to the end of the body.
        // Only whole tags are added: with maxBytes 100, the 27 header bytes and ten tags make 97,
        // and an eleventh would pass the limit.
        while (adversarial.size() + 7 <= maxBytes)
            adversarial += "<script";
        result.append(adversarial);
        // Starts at 1 because the first message is already in the list, which is returned even for
        // a count of 0.
        for (int i = 1; i < count; ++i) {
            // Needs maxBytes above 2000, as the difference is the divisor. The result lies between
            // 1000 and maxBytes - 1001 and is a target for the builders, not an exact length.
            const qsizetype size = qsizetype(m_random() % quint64(maxBytes - 2000)) + 1000;
            switch (i % 4) {
            case 0:
                result.append(alternative(size));
                break;
            case 1:
                // Base64 turns 3 bytes into 4, so three quarters of the size in prose encodes to
                // at least the size. The line breaks come on top: 4000 characters make 53 lines
                // and 106 more bytes.
                result.append("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                              + cut(prose(size * 3 / 4).toBase64(), size, 76));
                break;
            case 2:
                // The repeated line is 36 bytes long, so one extra repeat always covers the size.
                // The cut can fall inside an escape: at 1000 bytes the text ends in "fa=E".
                result.append("Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
                              "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                              + cut(QByteArray("Caf=E9 cr=E8me, na=EFve fa=E7ade =\r\n").repeated(size / 36 + 1),
                                    size, 0));
                break;
            default:
                result.append("Content-Type: text/html; charset=windows-1251\r\n\r\n" + cyrillicHtml(size));
                break;
            }
        }
        return result;
    }

private:
    template <typename T, size_t N>
    T pick(T (&items)[N])
    {
        // Takes exactly one draw whatever the array's length, so adding an entry changes which
        // items are picked but not how many draws are used.
        return items[m_random() % N];
    }

    bool chance(unsigned oneIn) { return m_random() % oneIn == 0; }

    QByteArray prose(qsizetype size)
    {
        static const char* const words[] = {"the", "mailbox", "cleaner", "reads", "only", "headers", "and",
                                            "shows", "a", "preview", "of", "each", "message", "before", "removal"};
        QByteArray text;
        text.reserve(size + 16);
        int column = 0;
        while (text.size() < size) {
            const char* word = pick(words);
            text += word;
            column += int(qstrlen(word)) + 1;
            // The count includes the separator after each word, so full lines hold 70 to 77
            // characters with this word list.
            if (column > 70) {
                text += "\r\n";
                column = 0;
            } else {
                text += ' ';
            }
        }
        return text;
    }

    // `bytes` cut to `size`, broken into lines of `width` when it is not 0.
    static QByteArray cut(const QByteArray& bytes, qsizetype size, int width)
    {
        QByteArray text = bytes.left(size);
        if (width == 0)
            return text;
        QByteArray lines;
        // Room for a CR LF after each full line and after a shorter last one: 1000 bytes at width
        // 76 need 14 breaks, or 28 bytes.
        lines.reserve(text.size() + text.size() / width * 2 + 2);
        for (qsizetype at = 0; at < text.size(); at += width)
            lines += text.mid(at, width) + "\r\n";
        return lines;
    }

    QByteArray alternative(qsizetype size)
    {
        // A third of the size, because the same text goes into both parts and the tags add to it.
        const QByteArray text = prose(size / 3);
        QByteArray html = "<html><head><style>p{}</style></head><body>";
        // Splitting at the line feed alone leaves the carriage return inside each paragraph.
        for (const QByteArray& line : text.split('\n'))
            html += "<p>" + line + "</p>\r\n";
        html += "</body></html>";
        return "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\nContent-Type: text/html\r\n\r\n"
            + html + "\r\n--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n--alt--\r\n";
    }

    QByteArray cyrillicHtml(qsizetype size)
    {
        // "Привет, мир" in windows-1251.
        const QByteArray greeting = "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0";
        QByteArray html = "<html><head><title>x</title></head><body>";
        // Adds whole rows, so the page ends somewhat above the size. Joining byte arrays keeps the
        // windows-1251 bytes as they are, matching the charset that messages() declares.
        while (html.size() < size)
            html += "<div class=\"row\">  " + greeting + " &amp; <b>" + greeting + "</b>&nbsp;</div>\r\n";
        return html + "</body></html>";
    }

    // Values are taken from it with a plain remainder, not through a standard distribution, whose
    // results may differ between libraries.
    std::mt19937_64 m_random;
};

} // namespace velmora::bench
