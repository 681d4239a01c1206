// A private session bus with the fake settings portal on it: the desktop's
// colour scheme as the program reads it, switched as a user switches it.
#pragma once

#include <QProcess>
#include <QString>

namespace kelvo::testing {

class DesktopSettings {
 public:
  // Starts with `scheme` ("dark" or "light"); address() is empty when the
  // bus or the portal did not start.
  explicit DesktopSettings(const char* scheme);
  ~DesktopSettings();
  DesktopSettings(const DesktopSettings&) = delete;
  DesktopSettings& operator=(const DesktopSettings&) = delete;

  QString address() const { return address_; }
  // Changes the scheme and announces it as the desktop does.
  void switchTo(const char* scheme);

 private:
  QProcess bus_;
  QProcess portal_;
  QString address_;
};

}  // namespace kelvo::testing
