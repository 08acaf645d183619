// The pass rules of TList that the collision code relies on.
#include "platform/list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct TItem : TListNode {
    explicit TItem(int id) : id(id) {}
    int id;
    std::function<void(TItem&)> onVisit;
};

TItem& Add(TList<TItem>& list, int id) { return list.Append(std::make_unique<TItem>(id)); }

std::vector<int> Ids(TList<TItem>& list) {
    std::vector<int> ids;
    list.ForEach([&](TItem& item) { ids.push_back(item.id); });
    return ids;
}

std::vector<int> Visit(TList<TItem>& list) {
    std::vector<int> visited;
    list.ForEach([&](TItem& item) {
        visited.push_back(item.id);
        if (item.onVisit) item.onVisit(item);
    });
    return visited;
}

TEST(ListPass, VisitsInCreationOrder) {
    TList<TItem> list;
    for (int id = 1; id <= 4; ++id) Add(list, id);
    EXPECT_EQ(Visit(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.Count(), 4u);
}

TEST(ListPass, VisitedObjectRemovingItselfStaysUsableAndDoesNotDisturbThePass) {
    TList<TItem> list;
    for (int id = 1; id <= 3; ++id) Add(list, id);
    int seenAfterRemoval = 0;
    list.First()->onVisit = [&](TItem& self) {
        list.Remove(self);
        seenAfterRemoval = self.id;  // the rest of its update still runs on it
        EXPECT_FALSE(self.InList());
    };
    EXPECT_EQ(Visit(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seenAfterRemoval, 1);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3}));
}

TEST(ListPass, ObjectRemovedBeforeThePassReachesItIsNotVisited) {
    TList<TItem> list;
    TItem& first = Add(list, 1);
    TItem& second = Add(list, 2);
    TItem& third = Add(list, 3);
    first.onVisit = [&](TItem&) {
        list.Remove(second);
        list.Remove(third);
    };
    EXPECT_EQ(Visit(list), (std::vector<int>{1}));
    EXPECT_EQ(Ids(list), (std::vector<int>{1}));
}

TEST(ListPass, AppendedDuringThePassAreVisitedInTheSamePass) {
    TList<TItem> list;
    TItem& last = Add(list, 1);
    // The last object splits into two and removes itself, as a struck asteroid does; the
    // second fragment then removes itself and appends one more after the list had ended.
    last.onVisit = [&](TItem& self) {
        Add(list, 2);
        TItem& fragment = Add(list, 3);
        fragment.onVisit = [&](TItem& me) {
            list.Remove(me);
            Add(list, 4);
        };
        list.Remove(self);
    };
    EXPECT_EQ(Visit(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 4}));
}

TEST(ListPass, RemovingTheLastWhileItIsVisitedThenAppendingStillVisitsTheNewcomer) {
    TList<TItem> list;
    Add(list, 1).onVisit = [&](TItem& self) {
        list.Remove(self);
        Add(list, 2);
    };
    EXPECT_EQ(Visit(list), (std::vector<int>{1, 2}));
}

TEST(ListPass, ClearDuringAPassEndsIt) {
    TList<TItem> list;
    for (int id = 1; id <= 3; ++id) Add(list, id);
    list.First()->onVisit = [&](TItem&) { list.Clear(); };
    EXPECT_EQ(Visit(list), (std::vector<int>{1}));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ListPass, RemovingAnObjectOfAnotherListDoesNothing) {
    TList<TItem> a, b;
    Add(a, 1);
    TItem& other = Add(b, 2);
    a.Remove(other);
    EXPECT_EQ(b.Count(), 1u);
    EXPECT_EQ(a.Count(), 1u);
}

}  // namespace
