// The "Transcriber" settings card: whether the speech model is in place,
// the button that gets it ready (or joins the copy already running), the
// five-second microphone test, the four transcription switches and the
// language. The camera settings screen shows it through its card hook.
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace kelvo {

class KelvoFoldCard;
class TranscriptionSettings;
class WhisperTranscriber;

// The languages of the choice: code stored, label shown.
const std::vector<std::pair<QString, QString>>& transcriptionLanguages();

class TranscriberCard final : public QWidget {
  Q_OBJECT
 public:
  explicit TranscriberCard(QWidget* parent = nullptr);

  bool loaded() const { return loaded_; }
  bool installed() const { return installed_; }
  bool gettingReady() const { return gettingReady_; }
  const std::optional<QString>& problem() const { return problem_; }
  const std::optional<QString>& error() const { return error_; }
  KelvoFoldCard* fold() const { return fold_; }

  // "Downloading… 12 of 60 MB" (or "Downloading… 12 MB" without a total).
  static QString progressLine(std::int64_t received, std::int64_t total);

 signals:
  // After every rebuild (tests wait for it).
  void rebuilt();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> refresh();
  QCoro::Task<void> download();
  void rebuild();
  void openTest();

  TranscriptionSettings& settings_;
  WhisperTranscriber& transcriber_;
  bool loaded_ = false;
  bool installed_ = false;
  bool carried_ = true;  // the application carries the model to copy
  std::optional<QString> problem_;
  bool gettingReady_ = false;
  std::int64_t received_ = 0;
  std::int64_t total_ = 0;
  std::optional<QString> error_;

  KelvoFoldCard* fold_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace kelvo
