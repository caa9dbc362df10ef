// First-in, first-out queue of 16-bit integers as a singly linked list on the
// heap. Misuse is reported by writing an error line on the console and
// carrying on.
#pragma once

#include <cstdint>

namespace zq {

class Console;

struct QueueNode {
  int16_t value;
  QueueNode* next;
};

class MoveQueue {
 public:
  explicit MoveQueue(Console* console) : console_(console) {}
  ~MoveQueue() { Done(); }
  MoveQueue(const MoveQueue&) = delete;
  MoveQueue& operator=(const MoveQueue&) = delete;

  void Init() { head_ = tail_ = nullptr; }
  bool IsEmpty() const { return head_ == nullptr; }
  void Append(int16_t value);
  void Front(int16_t& value) const;
  void Delete();
  void Pop(int16_t& value);
  void Done();

  // For tests: the links themselves.
  const QueueNode* Head() const { return head_; }
  const QueueNode* Tail() const { return tail_; }

 private:
  void ReportError(const char* line) const;

  Console* console_;
  QueueNode* head_ = nullptr;
  QueueNode* tail_ = nullptr;
};

}  // namespace zq
