// whisper.cpp itself, loaded at run time, on the random-weight model: its
// words mean nothing, so these tests check the shape of the answers, that
// they repeat, that a forced language is used, that calls may overlap, and
// that what cannot be read fails in words.
#include "app_folders.h"
#include "services/kelvo_transcriber.h"
#include "services/transcription_engine_io.h"
#include "transcriber_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Every test starts with the random-weight model in place. The base set-up runs before the model
// goes in, and the language test below then names it as ggml-base.bin in the application support
// folder.
class WhisperPipeline : public testing::TranscriberTest {
 protected:
  void SetUp() override {
    TranscriberTest::SetUp();
    installRandomModel();
  }
};

// Gives an empty vector when the bytes do not read as 16 kHz mono sound. The open is checked with
// EXPECT because an ASSERT can only stand in a function that returns void.
std::vector<float> samplesOf(const QString& wav) {
  QFile file(wav);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return pcm16kMonoSamples(file.readAll()).value_or(std::vector<float>{});
}

TEST_F(WhisperPipeline, ALoadedModelAnswersTimedSpansThatRepeatAndOverlappingCallsAgree) {
  // Checked first, so a library that did not load stops the test with its own words in place of a
  // puzzling failure further down.
  ASSERT_EQ(WhisperLibrary::instance().problem(), QString());
  const QString recording = testing::speech(scratch, "said.wav", 6);  // 22 050 Hz: converted first
  std::vector<int> percents;
  const std::vector<TimedWords> words = testing::run(
      WhisperTranscriber::instance().transcribeTimed(recording, [&](int percent) { percents.push_back(percent); }),
      testing::kRecognising);
  for (const TimedWords& span : words) {
    EXPECT_FALSE(span.text().isEmpty());
    EXPECT_EQ(span.text(), span.text().trimmed());
    EXPECT_GE(span.start().count(), 0);
    // A span may have no length: start equal to end passes, end before start does not.
    EXPECT_LE(span.start(), span.end());
  }
  // This must stop the test when it fails, since back() on an empty vector is undefined.
  ASSERT_FALSE(percents.empty());
  // Repeated values pass, so 10, 10, 40 is in order while 40, 10 is not.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LE(percents.back(), 100);
  EXPECT_TRUE(temporaryFiles("whisper_").isEmpty());

  // Two calls at once, as the roll, the captions and the test may make them.
  auto first = WhisperTranscriber::instance().transcribeTimed(recording);
  // Both calls are made before either is waited for, and each must give the words of the first
  // run.
  auto second = WhisperTranscriber::instance().transcribeTimed(recording);
  EXPECT_EQ(testing::run(std::move(first), testing::kRecognising), words);
  EXPECT_EQ(testing::run(std::move(second), testing::kRecognising), words);
  const QString plain = testing::run(WhisperTranscriber::instance().transcribe(recording), testing::kRecognising);
  // An answer that is already tidy does not change when it is tidied again.
  EXPECT_EQ(plain, WhisperTranscriber::tidy(plain));
}

TEST_F(WhisperPipeline, AForcedLanguageIsTheOneRecognisedIn) {
  const QString wav = scratch.file("said16k.wav");
  // The library is called directly here, without the transcriber's own conversion, so ffmpeg makes
  // the 16 kHz mono sound that samplesOf needs.
  ASSERT_TRUE(testing::ffmpeg({"-i", testing::speech(scratch, "said.wav", 3), "-ar", "16000", "-ac", "1", wav}));
  WhisperRequest request;
  request.samples = samplesOf(wav);
  request.model = AppFolders::applicationSupportPath() + "/ggml-base.bin";
  // Two languages, so an answer that is fixed or detected from the sound cannot match both.
  for (const char* language : {"de", "ja"}) {
    request.language = QString::fromLatin1(language);
    const std::optional<WhisperAnswer> answer = WhisperLibrary::instance().recognise(request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->language, QString::fromLatin1(language));
  }
  request.language = "auto";
  const std::optional<WhisperAnswer> detected = WhisperLibrary::instance().recognise(request);
  ASSERT_TRUE(detected.has_value());
  EXPECT_FALSE(detected->language.isEmpty());
  request.language = "xx";
  EXPECT_FALSE(WhisperLibrary::instance().recognise(request).has_value());
  // Back to a language that is known, so the absent model is the one reason left to fail.
  request.language = "en";
  request.model = scratch.file("no-such-model.bin");
  EXPECT_FALSE(WhisperLibrary::instance().recognise(request).has_value());
}

TEST_F(WhisperPipeline, WhatIsNoSoundFailsInWordsAndLeavesNoCopy) {
  const QString junk = scratch.file("junk.mp3");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'j'));
  // Closing writes out what is buffered, so the transcriber finds all 4096 bytes.
  file.close();
  try {
    testing::run(WhisperTranscriber::instance().transcribeTimed(junk), testing::kRecognising);
    // Reached only when nothing was thrown.
    FAIL() << "read a file that is no sound";
  } catch (const TranscriptionError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("The transcriber could not read the recording."));
  }
  EXPECT_TRUE(temporaryFiles("whisper_").isEmpty());
}

}  // namespace
}  // namespace kelvo
