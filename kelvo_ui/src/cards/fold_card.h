// Fold cards: settings cards whose header opens and closes the body, the
// open state remembered per card id as the boolean preference "kelvo.fold."
// followed by the id.
//
// KelvoFolds holds the remembered states for the whole run: load() reads
// the store once (every call shares that one read), isOpen() answers at
// once from what is known, set() changes one state and writes it.
//
//   auto* card = new KelvoFoldCard({"camera.settings.interface", "tune", "Interface", std::nullopt, body});
#pragma once

#include "cards/panel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

namespace kelvo {

class Preferences;

class KelvoFolds final : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPrefix = "kelvo.fold.";

  // Completes once the stored states have been read (or the reading ended
  // at a failure). The first call starts the read.
  static QCoro::Task<void> load();
  static bool loaded();
  // The state remembered for `id`, else `initially`.
  static bool isOpen(const QString& id, bool initially = true);
  // Remembers `open` for `id` at once, then writes it; never fails.
  static QCoro::Task<void> set(const QString& id, bool open);

  // Tests: forget everything and read `store` (the application's store
  // when null) at the next load.
  static void resetForTesting(Preferences* store);

 signals:
  void loadEnded();

 private:
  KelvoFolds() = default;
  static KelvoFolds& state();
  static Preferences& store();
  static QCoro::Task<void> readStore();

  std::map<QString, bool> open_;
  bool started_ = false;
  bool loaded_ = false;
  Preferences* store_ = nullptr;
  std::optional<QCoro::Task<void>> reading_;
};

class KelvoFoldCard final : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QString id;
    QString icon;
    QString title;
    std::optional<QString> summary;
    QWidget* child = nullptr;
    bool attention = false;
    std::optional<bool> open;  // imposed by the owner; none: the remembered state
  };

  explicit KelvoFoldCard(Params params, QWidget* parent = nullptr);

  // The owner's rebuild with new values.
  void setImposedOpen(std::optional<bool> open);
  void setSummary(std::optional<QString> summary);
  void setAttention(bool attention);

  bool isOpen() const { return open_; }
  KelvoPanel* panel() const { return panel_; }

 private:
  void toggle();
  void take(bool open);
  static QCoro::Task<void> adoptLoaded(QPointer<KelvoFoldCard> card);

  Params params_;
  bool open_;
  KelvoPanel* panel_;
};

}  // namespace kelvo
