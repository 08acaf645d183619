// TList bookkeeping: linking, unlinking, and deleting what a pass removed once it ends.
#include "platform/list.h"

void TListBase::AppendNode(TListNode* node) {
    node->owner_ = this;
    node->prev_ = tail_;
    node->next_ = nullptr;
    if (tail_ != nullptr)
        tail_->next_ = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
    if (passDepth_ > 0 && cursorAtEnd_) {
        // The running pass had reached the end: it goes on with the newcomer.
        cursor_ = node;
        cursorAtEnd_ = false;
    }
}

void TListBase::Remove(TListNode* node) {
    if (node == nullptr || node->owner_ != this) return;
    if (passDepth_ > 0 && node == cursor_) {
        cursor_ = node->next_;
        cursorAtEnd_ = (cursor_ == nullptr);
    }
    // clang-format off
    if (node->prev_ != nullptr) node->prev_->next_ = node->next_; else head_ = node->next_;
    if (node->next_ != nullptr) node->next_->prev_ = node->prev_; else tail_ = node->prev_;
    // clang-format on
    node->owner_ = nullptr;
    node->prev_ = nullptr;
    --count_;
    if (passDepth_ > 0) {
        // The object may be the one being updated: it must outlive the pass.
        node->next_ = removed_;
        removed_ = node;
    } else {
        node->next_ = nullptr;
        delete node;
    }
}

void TListBase::Clear() {
    while (head_ != nullptr) Remove(head_);
}

void TListBase::FreeRemoved() {
    while (removed_ != nullptr) {
        TListNode* next = removed_->next_;
        delete removed_;
        removed_ = next;
    }
}
