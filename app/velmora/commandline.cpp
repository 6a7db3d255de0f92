/*
 * Reads the program's words into a CommandLine and holds its help and version texts. The parser
 * goes left to right and returns at the first mistake with error set; fields filled by earlier
 * words stay filled, so callers must look at error first. A lighter scan only tells whether help
 * or version is wanted. Both stop at the word that starts the browser engine's arguments.
 */
#include "app/velmora/commandline.h"

namespace {

const QString engineArguments = QStringLiteral("--webEngineArgs");

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == engineArguments)
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // The loop goes on after this, so a wrong word later still sets error: "--help
            // --nothing" gives both.
            line.help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            line.version = true;
        } else if (argument == QLatin1String("--panel")) {
            line.panel = true;
        } else if (argument == QLatin1String("--composite")) {
            line.composite = true;
        } else if (argument == QLatin1String("--screenshot")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                line.error = QStringLiteral("--screenshot 后面要写图片文件名");
                return line;
            }
            // The increment consumes the file name; otherwise the next turn would read it as the
            // story.
            line.screenshot = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--screenshot="))) {
            // The prefix with its equals sign is 13 characters long, so --screenshot=a.png leaves
            // a.png.
            line.screenshot = argument.mid(13);
            if (line.screenshot.isEmpty()) {
                line.error = QStringLiteral("--screenshot 后面要写图片文件名");
                return line;
            }
        } else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            // A lone "-" does not come here; it is taken as a story name.
            line.error = QStringLiteral("未知的选项：%1").arg(argument);
            return line;
        } else if (!line.story.isEmpty()) {
            // Reached when a story was already given: "a.db b.db" is refused with b.db in the
            // message.
            line.error = QStringLiteral("只能打开一个作品文件：%1").arg(argument);
            return line;
        } else {
            line.story = argument;
        }
    }
    return line;
}

// Unknown words are passed over here; parse is what refuses them.
bool CommandLine::asksForInformation(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == engineArguments)
            return false;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")
            || argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return true;
    }
    return false;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "用法：velmora [--panel] [--composite] [--screenshot PNG] [STORY.db]\n"
        "Velmora写作助手：写长篇中文小说的助手，带一个多窗口的网页浏览器。\n"
        "\n"
        "  --panel            启动时显示写作面板\n"
        "  --composite        启动时打开综合视图\n"
        "  --screenshot PNG   启动完成、起始页载入后把主窗口存成 PNG 图片，然后退出\n"
        "  -h, --help         显示本说明\n"
        "  -v, --version      显示版本\n"
        "  STORY.db           启动时打开的作品文件\n"
        "\n"
        "程序把 config.txt、scj.txt、日志和 data/ 放在 $VELMORA_HOME，\n"
        "默认是 $XDG_DATA_HOME/velmora（~/.local/share/velmora）。\n");
}

QString CommandLine::versionText()
{
    return QStringLiteral("Velmora写作助手 1.0 版 (velmora 1.0.0)\n");
}
