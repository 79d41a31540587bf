/*
 * The recording message sink answers from its queue first, then with the first button offered. A
 * set question answer is used only where the box offers it, and answer names parse back
 * case-insensitively.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

using namespace kvr::platform;

TEST(RecordingMessageSink, AnswersFromQueueThenFirstButton) {
    RecordingMessageSink sink;
    sink.queueAnswer(Answer::No);
    EXPECT_EQ(sink.show({"Continue?", "", Buttons::YesNo}), Answer::No);
    // With the queue empty, the answer is Yes, the first button of YesNo.
    EXPECT_EQ(sink.show({"Again?", "", Buttons::YesNo}), Answer::Yes);
    sink.inform("Done");
    ASSERT_EQ(sink.entries().size(), 3u);
    EXPECT_EQ(sink.entries()[2].request.text, "Done");
    EXPECT_EQ(sink.entries()[2].answer, Answer::Ok);
}

TEST(RecordingMessageSink, QuestionAnswerOnlyWhereOffered) {
    RecordingMessageSink sink;
    sink.setQuestionAnswer(Answer::No);
    EXPECT_EQ(sink.show({"Q", "", Buttons::YesNoCancel}), Answer::No);
    // An Ok box offers no No, so it answers Ok.
    EXPECT_EQ(sink.show({"Info", "", Buttons::Ok}), Answer::Ok);
}

TEST(MessageNames, ParseIsCaseInsensitiveAndRoundTrips) {
    for (Answer a : {Answer::Ok, Answer::Cancel, Answer::Yes, Answer::No, Answer::Retry}) {
        Answer parsed{};
        ASSERT_TRUE(parseAnswer(answerName(a), parsed));
        EXPECT_EQ(parsed, a);
    }
    Answer parsed{};
    EXPECT_TRUE(parseAnswer("yes", parsed));
    EXPECT_EQ(parsed, Answer::Yes);
    EXPECT_FALSE(parseAnswer("maybe", parsed));
}
