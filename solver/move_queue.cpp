/*
 * Adds nodes at the tail and unlinks them at the head, both in constant time; head_ alone tells
 * whether the queue is empty.
 */
#include "solver/move_queue.h"

#include "console/console.h"

namespace zq {

void MoveQueue::Append(int16_t value) {
  // No memory for a node ends the program: bad_alloc is left uncaught.
  auto* node = new QueueNode{value, nullptr};
  if (head_ == nullptr)
    head_ = node;
  else
    tail_->next = node;
  tail_ = node;
}

void MoveQueue::Front(int16_t& value) const {
  if (head_ == nullptr) {
    ReportError("QUEUE ERROR: Attempt to read an empty queue");
    return;
  }
  value = head_->value;
}

void MoveQueue::Delete() {
  if (head_ == nullptr) {
    ReportError("QUEUE ERROR: Attempt to delete an item from an empty queue");
    return;
  }
  QueueNode* front = head_;
  head_ = front->next;
  delete front;
  // Without this, tail_ would still point at the node just freed.
  if (head_ == nullptr) tail_ = nullptr;
}

// On an empty queue both calls report, so two error lines appear and `value` stays unchanged.
void MoveQueue::Pop(int16_t& value) {
  Front(value);
  Delete();
}

void MoveQueue::Done() {
  while (!IsEmpty()) Delete();
}

void MoveQueue::ReportError(const char* line) const {
  console_->WriteText(line);
  console_->NewLine();
}

}  // namespace zq
