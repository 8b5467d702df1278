/*
 * Tests for the platform's array containers: string, byte, int and object-pointer arrays. They
 * check that adding, inserting, removing, resizing and copying keep element order, and that
 * arguments pointing into the array itself survive growth. They also check that out-of-range
 * indexes throw std::out_of_range and leave the array unchanged, and that an object-pointer array
 * never deletes what it holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

namespace {

// Every element is followed by ';' so empty elements still show: {"a", "", "x"} gives "a;;x;".
std::string Join(const CStringArray& a) {
    std::string s;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) s += std::string(a[i]) + ";";
    return s;
}

TEST(CArrayEdit, AddInsertRemoveKeepOrder) {
    CStringArray a;
    EXPECT_EQ(a.Add("b"), 0);
    EXPECT_EQ(a.Add(CString("d")), 1);
    a.InsertAt(0, "a");
    // The count argument inserts two copies at index 2, so "a;b;d" becomes "a;b;c;c;d".
    a.InsertAt(2, "c", 2);
    EXPECT_EQ(Join(a), "a;b;c;c;d;");
    a.RemoveAt(2);
    EXPECT_EQ(Join(a), "a;b;c;d;");
    // Removes two elements starting at index 1 (b and c).
    a.RemoveAt(1, 2);
    EXPECT_EQ(Join(a), "a;d;");
    a.InsertAt(4, "x");  // past the end: the gap is filled with empty elements
    EXPECT_EQ(Join(a), "a;d;;;x;");
    a.SetAt(2, "s");
    a[3] = "t";
    EXPECT_EQ(Join(a), "a;d;s;t;x;");
    // The upper bound is the size minus one: five elements give 4.
    EXPECT_EQ(a.GetUpperBound(), 4);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(CArrayEdit, ArgumentsThatLiveInTheArrayStayValid) {
    CStringArray a;
    a.Add("first");
    // One element plus 100 additions gives 101, and every added value is read from inside the
    // array.
    for (int i = 0; i < 100; ++i) a.Add(a[0]);  // each Add may move the storage
    EXPECT_EQ(a.GetSize(), 101);
    EXPECT_STREQ(a[100], "first");
    a.InsertAt(0, a[100], 3);
    EXPECT_STREQ(a[2], "first");
    // Growing to index 300 fills 101-299 with empty strings while the argument still refers to
    // element 0.
    a.SetAtGrow(300, a[0]);
    EXPECT_STREQ(a[300], "first");
    EXPECT_TRUE(a[299].IsEmpty());
    // Appending the array to itself doubles 301 elements to 602.
    a.Append(a);
    EXPECT_EQ(a.GetSize(), 602);
}

TEST(CArrayEdit, SetSizeAppendCopyAndData) {
    CByteArray b;
    // An empty array has no storage.
    EXPECT_EQ(b.GetData(), nullptr);
    // New bytes are zero-filled; shrinking afterwards keeps the leading bytes.
    b.SetSize(4);
    EXPECT_EQ(b[3], 0);
    b.GetData()[1] = 0x5C;
    b.SetSize(2);
    EXPECT_EQ(b.GetSize(), 2);
    EXPECT_EQ(b[1], 0x5C);

    CByteArray c;
    c.Add(7);
    // Append returns the index of the first appended element, here 1 because c already held one.
    EXPECT_EQ(c.Append(b), 1);
    EXPECT_EQ(c.GetSize(), 3);
    EXPECT_EQ(c[2], 0x5C);
    b.Copy(c);
    EXPECT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[0], 7);

    CArray<int, int> numbers;
    numbers.Add(1);
    numbers.Add(3);
    CArray<int, int> middle;
    middle.Add(2);
    // The pointer overload inserts every element of the other array, so 1,3 becomes 1,2,3.
    numbers.InsertAt(1, &middle);
    EXPECT_EQ(numbers[0] * 100 + numbers[1] * 10 + numbers[2], 123);
}

TEST(CArrayEdit, IndexesOutsideTheArrayThrow) {
    CStringArray a;
    a.Add("x");
    EXPECT_THROW(a.GetAt(1), std::out_of_range);
    EXPECT_THROW(a[-1], std::out_of_range);
    EXPECT_THROW(a.SetAt(5, "y"), std::out_of_range);
    EXPECT_THROW(a.RemoveAt(0, 2), std::out_of_range);
    EXPECT_THROW(a.RemoveAt(1), std::out_of_range);
    EXPECT_THROW(a.InsertAt(-1, "y"), std::out_of_range);
    EXPECT_THROW(a.SetSize(-1), std::out_of_range);
    // None of the rejected calls changed the array.
    EXPECT_EQ(a.GetSize(), 1);
}

// Each destruction increments the shared counter, so the test can count deletions.
struct Tracked : CObject {
    explicit Tracked(int* counter) : counter(counter) {}
    ~Tracked() override { ++*counter; }
    int* counter;
};

TEST(CObArrayTest, HoldsPointersTheOwnerDeletesThroughTheBase) {
    int destroyed = 0;
    CObArray a;
    a.Add(new Tracked(&destroyed));
    a.Add(new Tracked(&destroyed));
    // A count of zero removes nothing.
    a.RemoveAt(0, 0);
    EXPECT_EQ(a.GetSize(), 2);
    // The array only holds pointers; deleting through the base pointer runs the virtual
    // destructor, and RemoveAll then clears the now-dangling entries.
    for (INT_PTR i = 0; i < a.GetSize(); ++i) delete a[i];
    a.RemoveAll();
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
