// The questions a screen reader asks about text: the character, word,
// sentence, line or paragraph at, before or after an offset. Each must be
// answered, for any text a player may type and for any offset, with a span
// inside the text or -1; and the spans follow what AT-SPI means by them.
// A question that never returns would freeze the game, so a watchdog turns
// a hang into a failure that names the question. On Qt's offscreen platform.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "access/text_boundaries.h"
#include "app/application.h"
#include "board/board_image.h"
#include "window/main_form.h"

namespace wixa::test::text_questions {

namespace {

// Fails the run, naming the question, when the one being asked has not
// returned within a few seconds.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              unsigned long seen = ~0UL;
              while (!stop_) {
                  if (seen == asked_ && !condition_.wait_for(lock, Limit, [&] { return stop_ || seen != asked_; })) {
                      std::fprintf(stderr, "FAIL: no answer within %lld s to %s\n",
                                   static_cast<long long>(Limit.count()), question_.toUtf8().constData());
                      std::fflush(stderr);
                      std::_Exit(1);
                  }
                  seen = asked_;
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        condition_.notify_all();
        thread_.join();
    }
    void Asking(const QString& question)
    {
        {
            std::lock_guard lock(mutex_);
            question_ = question;
            ++asked_;
        }
        condition_.notify_all();
    }

private:
    static constexpr std::chrono::seconds Limit{5};
    std::mutex mutex_;
    std::condition_variable condition_;
    QString question_;
    unsigned long asked_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

const struct {
    QAccessible::TextBoundaryType type;
    const char* name;
} Boundaries[] = {
    {QAccessible::CharBoundary, "character"}, {QAccessible::WordBoundary, "word"},
    {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
    {QAccessible::LineBoundary, "line"}, {QAccessible::NoBoundary, "no boundary"},
};

enum class Question { Before, At, After };
const struct {
    Question question;
    const char* name;
} Questions[] = {{Question::Before, "before"}, {Question::At, "at"}, {Question::After, "after"}};

QString Ask(QAccessibleTextInterface* text, Question question, int offset, QAccessible::TextBoundaryType type,
            int* start, int* end)
{
    switch (question) {
    case Question::Before: return text->textBeforeOffset(offset, type, start, end);
    case Question::At: return text->textAtOffset(offset, type, start, end);
    case Question::After: return text->textAfterOffset(offset, type, start, end);
    }
    return {};
}

// Every accessible object under root, root included.
void Collect(QAccessibleInterface* root, QList<QAccessibleInterface*>& all)
{
    all << root;
    for (int index = 0; index < root->childCount(); ++index)
        if (QAccessibleInterface* child = root->child(index))
            Collect(child, all);
}

}  // namespace

class TextQuestions : public QObject {
    Q_OBJECT

private slots:
    // The spans a screen reader gets back, by AT-SPI's meaning: a word runs
    // from its start to the next word's start, so it carries the spaces
    // after it, and any text before the first word stands on its own.
    void eachAnswerIsTheSpanAtSpiMeans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("question");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const auto add = [](const char* row, const QString& text, Question question,
                            QAccessible::TextBoundaryType type, int offset, const QString& expected, int start,
                            int end) {
            QTest::newRow(row) << text << int(question) << int(type) << offset << expected << start << end;
        };
        using Q = Question;
        const auto Word = QAccessible::WordBoundary;
        const auto Char = QAccessible::CharBoundary;
        add("space before a word: the space alone", " 7", Q::At, Word, 0, " ", 0, 1);
        add("space before a word: the word", " 7", Q::At, Word, 1, "7", 1, 2);
        add("word at the end: the last word", " 7", Q::At, Word, -1, "7", 1, 2);
        add("word with its trailing space", "a b", Q::At, Word, 1, "a ", 0, 2);
        add("word after", "a b", Q::After, Word, 0, "b", 2, 3);
        add("word before", "a b", Q::Before, Word, 2, "a ", 0, 2);
        add("no word after the last", "a b", Q::After, Word, 2, "", -1, -1);
        add("no word before the first", "a b", Q::Before, Word, 0, "", -1, -1);
        add("Japanese label: its word", "緑番：　0", Q::At, Word, 1, "緑番：　", 0, 4);
        add("Japanese label: the number", "緑番：　0", Q::After, Word, 0, "0", 4, 5);
        add("punctuation only", ".", Q::At, Word, 0, ".", 0, 1);
        add("full-width space only", "　", Q::At, Word, 0, "　", 0, 1);
        add("character", "7 ", Q::At, Char, 1, " ", 1, 2);
        add("no character at the end", "7 ", Q::At, Char, 2, "", 2, 2);
        add("character before the end", "7 ", Q::Before, Char, -1, " ", 1, 2);
        add("combining sequence is one character", "e\u0301x", Q::At, Char, 0, "e\u0301", 0, 2);
        add("emoji is one character", "\U0001F600!", Q::After, Char, 0, "!", 2, 3);
        add("emoji inside a word", "a\U0001F600b", Q::At, Word, 3, "b", 3, 4);
        add("the caret's character", "ab", Q::At, Char, -2, "b", 1, 2);
        add("no boundary: the whole text", " 7", Q::At, QAccessible::NoBoundary, 1, " 7", 0, 2);
        add("line: the whole field", "a b", Q::At, QAccessible::LineBoundary, 3, "a b", 0, 3);
        add("out of range", " 7", Q::At, Word, 3, "", -1, -1);
        add("negative, not end or caret", " 7", Q::At, Char, -3, "", -1, -1);
        add("empty text", "", Q::At, Word, 0, "", 0, 0);
    }
    void eachAnswerIsTheSpanAtSpiMeans()
    {
        QFETCH(QString, text);
        QFETCH(int, question);
        QFETCH(int, boundary);
        QFETCH(int, offset);
        const int caret = 1;
        const TextSpan span = TextAround(text, offset, caret, QAccessible::TextBoundaryType(boundary),
                                         question == int(Question::Before)  ? TextStep::Before
                                         : question == int(Question::After) ? TextStep::After
                                                                            : TextStep::At);
        QTEST(span.text, "expected");
        QTEST(span.start, "start");
        QTEST(span.end, "end");
    }

    // Every text question of every accessible object in the window, for
    // texts a player may type into the fields, each boundary, and every
    // offset from the caret (-2) and the end (-1) to past the text.
    void everyQuestionAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        for (const QString& text : {QString(), QStringLiteral(" "), QStringLiteral(" 7"), QStringLiteral("7 "),
                                    QStringLiteral("　"), QStringLiteral("緑番：　0"), QStringLiteral("緑番 ："),
                                    QStringLiteral("a b"), QStringLiteral("."), QStringLiteral("e\u0301\u0302 x"),
                                    QStringLiteral("\U0001F600 \U0001F44D\U0001F3FD"), QStringLiteral("a\nb. c")})
            QTest::newRow(qPrintable(QStringLiteral("\"%1\"").arg(QString(text).replace(u'\n', QStringLiteral("\\n"))))) << text;
    }
    void everyQuestionAnswers()
    {
        QFETCH(QString, typed);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Texts in every control that shows one, as a player may type them
        // into the fields; the labels and buttons get them too, so that
        // whatever answers text questions about them meets them.
        for (QLineEdit* field : form.findChildren<QLineEdit*>()) {
            field->setText(typed);
            field->setCursorPosition(int(typed.size()) / 2);
        }
        for (QLabel* label : form.findChildren<QLabel*>())
            label->setText(typed);

        QList<QAccessibleInterface*> objects;
        Collect(QAccessible::queryAccessibleInterface(&form), objects);
        int fields = 0;
        Watchdog watchdog;
        for (QAccessibleInterface* object : objects) {
            QAccessibleTextInterface* text = object->textInterface();
            if (!text)
                continue;
            fields += object->role() == QAccessible::EditableText;
            const int length = text->characterCount();
            const QString whole = text->text(0, length);
            for (const auto& boundary : Boundaries)
                for (const auto& question : Questions)
                    for (int offset = -2; offset <= length + 2; ++offset) {
                        const QString asked = QStringLiteral("%1 %2 %3 of \"%4\" (%5 %6)")
                                                  .arg(QLatin1String(boundary.name), QLatin1String(question.name))
                                                  .arg(offset)
                                                  .arg(whole, object->text(QAccessible::Name),
                                                       QLatin1String(object->object()
                                                                         ? object->object()->metaObject()->className()
                                                                         : "?"));
                        watchdog.Asking(asked);
                        int start = -7, end = -7;
                        const QString answer = Ask(text, question.question, offset, boundary.type, &start, &end);
                        const bool none = start == -1 && end == -1 && answer.isEmpty();
                        const bool inside = 0 <= start && start <= end && end <= length &&
                                            answer == whole.mid(start, end - start);
                        QVERIFY2(none || inside, qPrintable(QStringLiteral("%1 gave \"%2\" %3..%4")
                                                                .arg(asked, answer)
                                                                .arg(start)
                                                                .arg(end)));
                    }
        }
        // The four fields answer text questions; nothing else of ours needs to.
        QCOMPARE(fields, 4);
    }
};

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    TextQuestions test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::text_questions

#include "test_text_questions.moc"
