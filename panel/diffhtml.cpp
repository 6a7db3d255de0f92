/*
 * Turns a list of difference segments into one HTML block, escaping each text and colouring it by
 * its kind.
 */
#include "panel/diffhtml.h"

#include "panel/core/unicodetext.h"

namespace {

QString escaped(const std::u32string& text)
{
    // Escaping comes first; done later, it would turn the inserted br tags into visible text.
    QString html = QString::fromStdString(UnicodeText::Encode(text)).toHtmlEscaped();
    // Folding CRLF first makes "a\r\nb" one break, with no stray carriage return.
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}

} // namespace

QString DiffHtml::render(const std::vector<TextDiff::Segment>& segments)
{
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
    for (const TextDiff::Segment& segment : segments) {
        const QString text = escaped(segment.text);
        switch (segment.kind) {
        case TextDiff::Kind::Same:
            html += text;
            break;
        case TextDiff::Kind::Removed:
            // arg() runs once per literal, so a "%1" inside the story text stays as it is.
            html += QStringLiteral("<span style=\"background-color:#f6c6c6; color:#7a0000; "
                                   "text-decoration:line-through;\">%1</span>")
                        .arg(text);
            break;
        case TextDiff::Kind::Added:
            html += QStringLiteral(
                "<span style=\"background-color:#c6efc6; color:#004d00;\">%1</span>")
                        .arg(text);
            break;
        }
    }
    return html + QStringLiteral("</div>");
}
