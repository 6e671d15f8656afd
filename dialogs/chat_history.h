// The chat panel's history: one line per received or sent text, "uid: text". It collects lines even
// while the panel is hidden.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

class ChatHistory {
 public:
  // The longest text a line takes, in UTF-16 units; longer ones are cut at the last whole character.
  static constexpr int kMaxTextUnits = 255;

  void AddMessage(unsigned int uid, const QString& text);
  // Adds a message received as UTF-8 bytes; invalid sequences become replacement characters.
  void AddReceivedMessage(unsigned int uid, const char* data, std::size_t length);
  void Clear() { lines_.clear(); }
  const QStringList& Lines() const { return lines_; }

 private:
  QStringList lines_;
};
