// The chat panel's history: the last five lines, newest first, "me: text" for this user's own texts and
// "uid: text" for received ones (the user's name instead of the uid once the host gave one). It
// collects lines even while the panel is hidden.
//
// Own texts stay pending until the engine has settled them, in the order they were sent; a user who
// missed one is added to the oldest pending line as "(not delivered to uid)".
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class ChatHistory {
 public:
  static constexpr std::size_t kMaxLines = 5;
  // The longest received text a line takes, in UTF-16 units; longer ones are cut at the last whole
  // character.
  static constexpr int kMaxTextUnits = 255;

  // A line for a user's text; uid 0 stands for this user.
  void AddMessage(unsigned int uid, const QString& text);
  // This user's own text, just handed to the engine: it is pending until settled.
  void AddOwnMessage(const QString& text);
  // Adds a message received as UTF-8 bytes; invalid sequences become replacement characters.
  void AddReceivedMessage(unsigned int uid, const char* data, std::size_t length);
  // The oldest pending own text did not reach user uid.
  void MarkUndelivered(unsigned int uid);
  // The oldest pending own text has its outcome: it is no longer pending.
  void SettleOldest();
  void Clear();
  // The name lines show for user uid from now on (every line of theirs); empty: the uid again.
  void SetName(unsigned int uid, const QString& name);
  // The lines as shown, newest first.
  QStringList Lines() const;

 private:
  struct Line {
    std::uint64_t number;
    unsigned int uid;
    QString text;
    std::vector<unsigned int> missedBy;
  };
  Line* FindLine(std::uint64_t number);
  QString Who(unsigned int uid) const;

  std::deque<Line> lines_;             // newest first
  std::deque<std::uint64_t> pending_;  // own lines' numbers, oldest first; they may have rolled out
  std::uint64_t nextNumber_ = 0;
  std::map<unsigned int, QString> names_;
};
