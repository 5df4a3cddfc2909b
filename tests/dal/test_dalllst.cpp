// The linked list object as callers get it through the vector.
#include "dalfix.h"

namespace {

// An element whose link sits 64 bytes in, as in an OSIO object.
struct Elem {
    char Before[64];
    OSIO_ListLink Link;
    int Id;
};

// An element whose link is its start, as in a work element.
struct Plain {
    OSIO_ListLink Link;
    int Id;
};

// The interface identifiers as callers of the component define them.
const KQT_IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const KQT_IID kIidLL = {0x70000000, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};
const KQT_IID kIidOSIO = {0x70000001, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};

}  // namespace

class DalListTest : public DalTest {
protected:
    void SetUp() override
    {
        DalTest::SetUp();
        list = dal->pCreateInstanceOfLinkedList();
        ASSERT_NE(list, nullptr);
        m = list->lpVtbl;
    }
    void TearDown() override
    {
        if (list) {
            EXPECT_EQ(m->Release(list), 0u);
        }
        DalTest::TearDown();
    }
    // The ids from first to last, walking with Next from no element.
    std::vector<int> Forward()
    {
        std::vector<int> ids;
        void* e = nullptr;
        while (m->Next(list, e, &e) == 0)
            ids.push_back(static_cast<Elem*>(e)->Id);
        return ids;
    }
    std::vector<int> Backward()
    {
        std::vector<int> ids;
        void* e = nullptr;
        while (m->Prev(list, e, &e) == 0)
            ids.push_back(static_cast<Elem*>(e)->Id);
        return ids;
    }
    uint32_t Count()
    {
        uint32_t n = 99;
        EXPECT_EQ(m->GetCount(list, &n), 0u);
        return n;
    }

    iLL* list = nullptr;
    const iLLVtbl* m = nullptr;
};

TEST_F(DalListTest, NewListIsEmpty)
{
    auto* o = reinterpret_cast<LinkedListObject*>(list);
    EXPECT_EQ(o->Header.CBId, KQT_CBID_LIST);
    EXPECT_EQ(std::string(o->Header.CBName, 16), "LinkedListObject");
    EXPECT_EQ(o->RefCount, 1);
    EXPECT_EQ(Count(), 0u);
    void* out = &out;
    EXPECT_EQ(m->Next(list, nullptr, &out), OSIO_RC_BAD_CALL);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(m->Prev(list, nullptr, &out), OSIO_RC_BAD_CALL);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(m->Remove(list, nullptr, &out), OSIO_RC_BAD_CALL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m->Remove(list, nullptr, nullptr), OSIO_RC_BAD_CALL);
    EXPECT_EQ(m->Next(list, nullptr, nullptr), OSIO_RC_BAD_CALL);   // no out-pointer
}

TEST_F(DalListTest, InsertWalkInsertFrontAndRemove)
{
    ASSERT_EQ(m->SetOffset(list, offsetof(Elem, Link)), 0u);
    Elem a{}, b{}, c{}, d{};
    a.Id = 1, b.Id = 2, c.Id = 3, d.Id = 4;
    for (Elem* e : {&a, &b, &c})
        ASSERT_EQ(m->Insert(list, e), 0u);
    EXPECT_EQ(m->Insert(list, nullptr), 0u);
    EXPECT_EQ(Forward(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Count(), 3u);
    EXPECT_EQ(a.Link.pOwner, list);
    EXPECT_EQ(b.Link.pPrev, &a.Link);
    void* out = nullptr;
    EXPECT_EQ(m->Next(list, &c, &out), OSIO_RC_BAD_CALL);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(m->InsertFront(list, &d), 0u);
    EXPECT_EQ(Forward(), (std::vector<int>{4, 1, 2, 3}));
    ASSERT_EQ(m->Remove(list, nullptr, &out), 0u);
    EXPECT_EQ(out, &d);   // the address that was inserted
    EXPECT_EQ(d.Link.pNext, nullptr);
    EXPECT_EQ(d.Link.pOwner, nullptr);

    ASSERT_EQ(m->Remove(list, &b, &out), 0u);   // from the middle
    EXPECT_EQ(out, &b);
    EXPECT_EQ(Forward(), (std::vector<int>{1, 3}));
    ASSERT_EQ(m->Remove(list, &c, nullptr), 0u);   // the last
    EXPECT_EQ(Backward(), (std::vector<int>{1}));
    ASSERT_EQ(m->Remove(list, &a, &out), 0u);   // the only one
    auto* o = reinterpret_cast<LinkedListObject*>(list);
    EXPECT_EQ(o->pFirst, nullptr);
    EXPECT_EQ(o->pLast, nullptr);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(a.Link.pNext, nullptr);
    EXPECT_EQ(a.Link.pPrev, nullptr);
    EXPECT_EQ(a.Link.pOwner, nullptr);
}

TEST_F(DalListTest, LinkAtTheStartOfTheElement)
{
    Plain x{{}, 7}, y{{}, 8};
    ASSERT_EQ(m->InsertFront(list, &x), 0u);   // into an empty list
    ASSERT_EQ(m->InsertFront(list, &y), 0u);
    void* out = nullptr;
    ASSERT_EQ(m->Prev(list, nullptr, &out), 0u);   // the last
    EXPECT_EQ(out, &x);
    ASSERT_EQ(m->Prev(list, &x, &out), 0u);
    EXPECT_EQ(out, &y);
    ASSERT_EQ(m->Remove(list, nullptr, &out), 0u);
    EXPECT_EQ(out, &y);
    EXPECT_EQ(Count(), 1u);
}

TEST_F(DalListTest, ReferenceCountsAndInterfaces)
{
    void* out = nullptr;
    ASSERT_EQ(m->QueryInterface(list, &kIidLL, &out), 0u);
    EXPECT_EQ(out, list);
    ASSERT_EQ(m->QueryInterface(list, &kIidUnknown, &out), 0u);
    EXPECT_EQ(reinterpret_cast<LinkedListObject*>(list)->RefCount, 3);
    out = &out;
    EXPECT_EQ(m->QueryInterface(list, &kIidOSIO, &out), OSIO_RC_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m->AddRef(list), 4u);
    EXPECT_EQ(m->Release(list), 3u);
    EXPECT_EQ(m->Release(list), 2u);
    EXPECT_EQ(m->Release(list), 1u);
    // The last release (in TearDown) frees it: the leak check sees no block.
}

TEST_F(DalListTest, MethodsClearTheErrorAreaAndSetRetCode)
{
    Edata().ExtCode = 77;
    Count();
    EXPECT_EQ(Edata().ExtCode, 0);
    EXPECT_EQ(Edata().RetCode, 0);
    void* out = nullptr;
    m->Remove(list, nullptr, &out);
    EXPECT_EQ(Edata().RetCode, -1);   // the low 16 bits of 0xE000FFFF
}

TEST_F(DalListTest, ListsAreReleasedWithTheirElementsUntouched)
{
    iLL* second = dal->pCreateInstanceOfLinkedList();
    ASSERT_NE(second, nullptr);
    Plain x{{}, 1};
    ASSERT_EQ(second->lpVtbl->Insert(second, &x), 0u);
    EXPECT_EQ(second->lpVtbl->Release(second), 0u);
    EXPECT_EQ(x.Id, 1);
    EXPECT_EQ(x.Link.pNext, nullptr);
}
