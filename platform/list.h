// TList: the doubly linked list that owns the live objects of one type.
//
// A pass (ForEach) visits the objects in list order and tolerates what the game does
// during it: the visited object may remove itself or others, an object removed before
// the pass reaches it is not visited, and an object appended during the pass is visited
// later in the same pass. An object removed during a pass stays alive until the pass
// ends, because the rest of its own update may still run on it. A pass allocates nothing.
//
// Objects derive from TListNode, so that removal is O(1) and needs no search.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

class TListBase;

class TListNode {
public:
    TListNode() = default;
    TListNode(const TListNode&) = delete;
    TListNode& operator=(const TListNode&) = delete;
    virtual ~TListNode() = default;

    // Whether the object is still in a list.
    bool InList() const { return owner_ != nullptr; }

private:
    friend class TListBase;
    TListNode* prev_ = nullptr;
    TListNode* next_ = nullptr;
    TListBase* owner_ = nullptr;
};

class TListBase {
public:
    TListBase() = default;
    TListBase(const TListBase&) = delete;
    TListBase& operator=(const TListBase&) = delete;
    ~TListBase() { Clear(); }

    std::size_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    // Takes the object out of this list (nothing if it is not in it). The object is
    // deleted at once, or at the end of the pass when a pass is running.
    void Remove(TListNode* node);

    // Removes and deletes every object.
    void Clear();

protected:
    void AppendNode(TListNode* node);
    TListNode* FirstNode() const { return head_; }

    template <typename Visit>
    void Pass(Visit&& visit) {
        TListNode* const savedCursor = cursor_;
        ++passDepth_;
        TListNode* node = head_;
        while (node != nullptr) {
            cursor_ = node->next_;  // Remove and Append keep the cursor right
            cursorAtEnd_ = (cursor_ == nullptr);
            visit(node);
            node = cursor_;
        }
        cursor_ = savedCursor;
        cursorAtEnd_ = false;
        if (--passDepth_ == 0) FreeRemoved();
    }

private:
    void FreeRemoved();

    TListNode* head_ = nullptr;
    TListNode* tail_ = nullptr;
    std::size_t count_ = 0;
    int passDepth_ = 0;
    TListNode* cursor_ = nullptr;   // the next node the running pass will visit
    bool cursorAtEnd_ = false;      // the running pass has nothing left but what gets appended
    TListNode* removed_ = nullptr;  // removed during a pass, deleted when it ends
};

template <typename T>
class TList : public TListBase {
public:
    // Appends a new object and returns it; the list owns it from now on.
    T& Append(std::unique_ptr<T> object) {
        T* raw = object.release();
        AppendNode(raw);
        return *raw;
    }

    void Remove(T& object) { TListBase::Remove(&object); }

    T* First() const { return static_cast<T*>(FirstNode()); }

    // One pass over the list under the rules above; `visit` takes a T&.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        Pass([&visit](TListNode* node) { visit(*static_cast<T*>(node)); });
    }
};
