// The completion token: its action runs once when the last copy goes, and a
// token held until another is done runs after it and shares its failure.
#include <gtest/gtest.h>

#include <QStringList>

#include "indexer/CompletionToken.h"

namespace {

CompletionTokenPtr Recording(QStringList& log, const QString& name) {
    return std::make_shared<CCompletionToken>([&log, name](bool succeeded) {
        log << name + (succeeded ? QStringLiteral(" ok") : QStringLiteral(" failed"));
    });
}

TEST(CompletionTokenTest, RunsOnceWhenTheLastCopyGoes) {
    QStringList log;
    CompletionTokenPtr token = Recording(log, "a");
    CompletionTokenPtr copy = token;
    token.reset();
    EXPECT_TRUE(log.isEmpty());
    copy.reset();
    EXPECT_EQ(log, QStringList{"a ok"});
}

TEST(CompletionTokenTest, AHeldTokenRunsAfterTheEarlierOneAndSharesItsFailure) {
    struct Case {
        bool earlierFails;
        QStringList expected;
    };
    const Case kCases[] = {
        {false, {"earlier ok", "later ok"}},
        {true, {"earlier failed", "later failed"}},
    };
    for (const Case& c : kCases) {
        QStringList log;
        CompletionTokenPtr earlier = Recording(log, "earlier");
        CompletionTokenPtr later = Recording(log, "later");
        earlier->HoldUntilDone(later);
        later.reset();  // the later walk let go first: it must still wait
        EXPECT_TRUE(log.isEmpty());
        if (c.earlierFails) {
            earlier->MarkFailed();
        }
        earlier.reset();
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
