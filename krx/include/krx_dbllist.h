// krx_dbllist.h - the library's doubly linked list with a built-in cursor.
//
// A list is a CKRXDblList over one node kind:
//   CKRXObjNode<T>  holds a copy of a T embedded in the node;
//   CKRXPtrNode<T>  holds a pointer to a heap T that the node owns and deletes;
//   CKRXStdNode<T>  holds a plain value (integers, enumerations).
// Every node carries a signed 32-bit identifier chosen by whoever adds it.
//
//   CKRXDblList<CKRXObjNode<CKRXWCharString>, CKRXWCharString> names;
//   names.add(L"a", 0);
//   CKRXDblList<CKRXPtrNode<CKRXProductRegistryInfo>> locations;
//   locations.add(new CKRXProductRegistryInfo(...));   // the list owns it now
//
// Failure policy: list operations never let an exception out. A failure is
// described by a library exception (logged when it is constructed), caught
// inside the operation, and reported as false. Anything else that escapes
// from an element's own operations is logged as an unhandled exception with
// the C runtime's errno. Single-threaded: even reading moves the cursor.
#pragma once

#include <cerrno>
#include <new>
#include <type_traits>
#include <utility>

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_exceptions.h"

namespace krx_detail
{

// Element types need not be ordered or comparable; these let the node answer
// "no" instead of failing to compile.
template <class U, class = void>
struct HasLess : std::false_type
{
};
template <class U>
struct HasLess<U, std::void_t<decltype(std::declval<const U&>() < std::declval<const U&>())>> : std::true_type
{
};

template <class U, class = void>
struct HasGreater : std::false_type
{
};
template <class U>
struct HasGreater<U, std::void_t<decltype(std::declval<const U&>() > std::declval<const U&>())>>
    : std::true_type
{
};

template <class U, class = void>
struct HasEqual : std::false_type
{
};
template <class U>
struct HasEqual<U, std::void_t<decltype(std::declval<const U&>() == std::declval<const U&>())>>
    : std::true_type
{
};

template <class U>
bool elementsEqual(const U& a, const U& b)
{
    if constexpr (HasEqual<U>::value)
    {
        return static_cast<bool>(a == b);
    }
    else
    {
        (void)a;
        (void)b;
        return false;
    }
}

template <class U>
bool elementLess(const U& a, const U& b)
{
    if constexpr (HasLess<U>::value)
    {
        return static_cast<bool>(a < b);
    }
    else
    {
        (void)a;
        (void)b;
        return false;
    }
}

template <class U>
bool elementGreater(const U& a, const U& b)
{
    if constexpr (HasGreater<U>::value)
    {
        return static_cast<bool>(a > b);
    }
    else
    {
        (void)a;
        (void)b;
        return false;
    }
}

// Frees an object owned by a pointer node. Pointer lists own objects whose
// dynamic type is exactly their element type (they copy them as such too), so
// deleting through T is right even for element types that have virtual
// operations but no virtual destructor, such as the library's string.
template <class U>
void deleteOwned(const U* pObject)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete pObject;
#pragma GCC diagnostic pop
}

}  // namespace krx_detail

template <class N, class T>
class CKRXDblList;

// Links and identifier of a node; A is the argument type of the element
// operations. Element comparison: equals/notEquals use the element's
// operator== (false / true when the type has none); isLess/isGreater use
// operator< / operator> and answer false for types without an ordering.
template <class A>
class CKRXNode
{
public:
    CKRXNode() : m_pNext(nullptr), m_pPrev(nullptr), m_nId(0) {}
    explicit CKRXNode(int nId) : m_pNext(nullptr), m_pPrev(nullptr), m_nId(nId) {}
    CKRXNode(const CKRXNode&) = delete;
    CKRXNode& operator=(const CKRXNode&) = delete;

    // Clears both links; the neighbours are not touched (the list does that).
    virtual ~CKRXNode()
    {
        m_pNext = nullptr;
        m_pPrev = nullptr;
    }

    virtual bool equals(A value) const = 0;
    virtual bool notEquals(A value) const = 0;
    virtual bool isLess(A value) const = 0;
    virtual bool isGreater(A value) const = 0;
    virtual A getValue() const = 0;
    virtual void setValue(A value) = 0;

    int getId() const { return m_nId; }

protected:
    template <class, class>
    friend class CKRXDblList;

    CKRXNode* m_pNext;
    CKRXNode* m_pPrev;
    int m_nId;
};

// Holds a copy of a T. The element is default-constructed and then assigned
// from the argument with the checked copy (krxCopy, krx_copy.h), so T needs
// both. A copy that cannot be made - the assignment throws, or a buffer,
// string or list reports it - throws out of the constructor (the node is
// not created) and out of setValue (the element keeps its value; for
// buffers, strings and lists as a CKRXMemAllocException for "m_value",
// class "CKRXObjNode").
template <class T>
class CKRXObjNode : public CKRXNode<const T&>
{
public:
    typedef T element_type;
    typedef const T& arg_type;
    typedef T value_type;  // what getCurrent hands out
    static constexpr bool kOwnsPointer = false;

    CKRXObjNode(const T& value, int nId) : CKRXNode<const T&>(nId), m_value()
    {
        krxCopyOrThrow(m_value, value, L"m_value", L"CKRXObjNode");
    }

    bool equals(const T& value) const override { return krx_detail::elementsEqual(m_value, value); }
    bool notEquals(const T& value) const override { return !equals(value); }
    bool isLess(const T& value) const override { return krx_detail::elementLess(m_value, value); }
    bool isGreater(const T& value) const override { return krx_detail::elementGreater(m_value, value); }
    const T& getValue() const override { return m_value; }
    void setValue(const T& value) override { krxCopyOrThrow(m_value, value, L"m_value", L"CKRXObjNode"); }

private:
    T m_value;
};

// Owns the heap T behind m_pPointer (which may be null) and deletes it when
// the node is destroyed or when setValue hands it a different object.
// Comparisons look at the objects, not at the pointers; two null pointers are
// equal, a null pointer equals no object and is neither less nor greater.
template <class T>
class CKRXPtrNode : public CKRXNode<const T*>
{
public:
    typedef T element_type;
    typedef const T* arg_type;
    typedef const T* value_type;  // what getCurrent hands out
    static constexpr bool kOwnsPointer = true;

    CKRXPtrNode(const T* pPointer, int nId) : CKRXNode<const T*>(nId), m_pPointer(pPointer) {}

    ~CKRXPtrNode() override
    {
        freeObject(m_pPointer, L"~CKRXPtrNode");
        m_pPointer = nullptr;
    }

    bool equals(const T* pValue) const override
    {
        if (m_pPointer == nullptr || pValue == nullptr)
        {
            return m_pPointer == pValue;
        }
        return krx_detail::elementsEqual(*m_pPointer, *pValue);
    }
    bool notEquals(const T* pValue) const override { return !equals(pValue); }
    bool isLess(const T* pValue) const override
    {
        return m_pPointer != nullptr && pValue != nullptr && krx_detail::elementLess(*m_pPointer, *pValue);
    }
    bool isGreater(const T* pValue) const override
    {
        return m_pPointer != nullptr && pValue != nullptr && krx_detail::elementGreater(*m_pPointer, *pValue);
    }
    const T* getValue() const override { return m_pPointer; }

    // Takes ownership of pValue. The object held before is freed, unless it
    // is the very object handed in (then nothing changes).
    void setValue(const T* pValue) override
    {
        if (pValue == m_pPointer)
        {
            return;
        }
        const T* pOld = m_pPointer;
        m_pPointer = pValue;
        freeObject(pOld, L"setValue");
    }

private:
    // An element whose destructor throws is still freed by the delete
    // expression; the failure is logged as CMemDestroyFailWarning for
    // "m_pPointer" and otherwise ignored.
    static void freeObject(const T* pObject, const wchar_t* szMethodName) noexcept
    {
        try
        {
            krx_detail::deleteOwned(pObject);
        }
        catch (...)
        {
            try
            {
                CMemDestroyFailWarning warning(L"m_pPointer", L"CKRXPtrNode", szMethodName, KRX_HERE);
            }
            catch (...)
            {
            }
        }
    }

    const T* m_pPointer;
};

// Holds a plain value (integers, enumerations, small trivially copied types).
template <class T>
class CKRXStdNode : public CKRXNode<T>
{
public:
    typedef T element_type;
    typedef T arg_type;
    typedef T value_type;
    static constexpr bool kOwnsPointer = false;

    CKRXStdNode(T value, int nId) : CKRXNode<T>(nId), m_value(value) {}

    bool equals(T value) const override { return krx_detail::elementsEqual(m_value, value); }
    bool notEquals(T value) const override { return !equals(value); }
    bool isLess(T value) const override { return krx_detail::elementLess(m_value, value); }
    bool isGreater(T value) const override { return krx_detail::elementGreater(m_value, value); }
    T getValue() const override { return m_value; }
    void setValue(T value) override { m_value = value; }

private:
    T m_value;
};

// The list: owns its nodes (and, through pointer nodes, their objects).
// N is the node kind; T its element type (it defaults to N's).
//
// Cursor rules: the first add to an empty list puts the cursor on the new
// node; later adds leave it where it is. moveNext stops on the last node.
// clear() removes the cursor; every accessor that needs it then gives false
// and leaves its out-parameter untouched.
template <class N, class T = typename N::element_type>
class CKRXDblList
{
    static_assert(std::is_same<typename N::element_type, T>::value,
                  "the list's element type must be that of its node kind");

public:
    typedef typename N::arg_type arg_type;      // what add/setCurrent take
    typedef typename N::value_type value_type;  // what getCurrent hands out

    CKRXDblList() : m_pHead(nullptr), m_pTail(nullptr), m_pCursor(nullptr), m_ulCount(0) {}

    // Deep copy, as operator= (pointer lists get their own copies of the objects).
    CKRXDblList(const CKRXDblList& other) : CKRXDblList() { appendCopies(other); }

    ~CKRXDblList() { clear(); }

    // Appends a node holding value (a copy for object nodes, the value for
    // value nodes, the pointer for pointer nodes) with identifier nId at the
    // tail. Returns false when the node cannot be created (allocation failure
    // logged as CKRXMemAllocException for "pNewNode", or the element's copy
    // failed); the list is then exactly as before.
    // Pointer lists take ownership of pPointer in every case: on failure the
    // object is deleted, so `list.add(new X)` never leaks.
    bool add(arg_type value, int nId)
    {
        try
        {
            N* pNewNode = new (std::nothrow) N(value, nId);
            if (pNewNode == nullptr)
            {
                releaseUnadded(value);
                throw CKRXMemAllocException(L"pNewNode", L"CKRXDblList", L"add", KRX_HERE);
            }
            append(pNewNode);
            return true;
        }
        KRX_CATCH_ALL(errno)
        return false;
    }

    // Pointer lists: appends pPointer with identifier 0 (see add above).
    template <class M = N, typename std::enable_if<M::kOwnsPointer, int>::type = 0>
    bool add(arg_type pPointer)
    {
        return add(pPointer, 0);
    }

    // Destroys every node; head, tail, cursor and count end up null and 0.
    // Always true.
    bool clear()
    {
        N* pTempCursor = m_pHead;
        m_pHead = nullptr;
        m_pTail = nullptr;
        m_pCursor = nullptr;
        m_ulCount = 0;
        while (pTempCursor != nullptr)
        {
            N* pNext = nextOf(pTempCursor);
            pTempCursor->m_pNext = nullptr;
            pTempCursor->m_pPrev = nullptr;
            delete pTempCursor;
            pTempCursor = pNext;
        }
        return true;
    }

    // Puts the cursor on the head; false when the list is empty.
    bool moveFirst()
    {
        m_pCursor = m_pHead;
        return m_pCursor != nullptr;
    }

    // Moves the cursor to the next node; false, with the cursor unchanged,
    // when there is no cursor or it is on the last node.
    bool moveNext()
    {
        if (m_pCursor == nullptr || m_pCursor->m_pNext == nullptr)
        {
            return false;
        }
        m_pCursor = nextOf(m_pCursor);
        return true;
    }

    // Puts the cursor on the first node (from the head) whose identifier is
    // nId. When there is none the result is false and the cursor rests on the
    // tail (no cursor at all for an empty list).
    bool findId(int nId)
    {
        m_pCursor = m_pHead;
        while (m_pCursor != nullptr)
        {
            if (m_pCursor->m_nId == nId)
            {
                return true;
            }
            if (m_pCursor->m_pNext == nullptr)
            {
                return false;
            }
            m_pCursor = nextOf(m_pCursor);
        }
        return false;
    }

    // Copies the cursor's element into result (with the checked copy,
    // krxCopy; pointer lists hand out the pointer, which stays owned by the
    // list). False without a cursor or if the copy fails; result is then
    // untouched (for element types whose assignment throws: as that
    // assignment left it).
    bool getCurrent(value_type& result) const
    {
        if (m_pCursor == nullptr)
        {
            return false;
        }
        try
        {
            return krxCopy(result, m_pCursor->getValue());
        }
        KRX_CATCH_ALL(errno)
        return false;
    }

    // Replaces the cursor's element (pointer lists: takes ownership of the
    // pointer and frees the object held before). False without a cursor - a
    // pointer handed in then stays with the caller - or if the element's
    // assignment fails.
    bool setCurrent(arg_type value)
    {
        if (m_pCursor == nullptr)
        {
            return false;
        }
        try
        {
            m_pCursor->setValue(value);
            return true;
        }
        KRX_CATCH_ALL(errno)
        return false;
    }

    unsigned long getCount() const { return m_ulCount; }

    // Replaces the contents by copies of other's nodes, identifiers included;
    // pointer lists copy-construct their own objects. Assigning a list to
    // itself changes nothing. If a copy fails (logged; an allocation failure
    // as CKRXMemAllocException for "pNode") the nodes copied so far stay.
    CKRXDblList& operator=(const CKRXDblList& other)
    {
        if (this != &other)
        {
            clear();
            appendCopies(other);
        }
        return *this;
    }

    // The copy of operator= with a result: true when this list holds a copy
    // of every node of other (an empty other gives an empty list), the
    // cursor on the head. The copy is built aside: when a node cannot be
    // copied (logged as by operator=) the result is false and this list is
    // unchanged. Copying a list onto itself changes nothing (true).
    bool copyFrom(const CKRXDblList& other)
    {
        if (this == &other)
        {
            return true;
        }
        CKRXDblList copy;
        if (!copy.appendCopies(other))
        {
            return false;
        }
        // copy now holds the old nodes and destroys them on leaving.
        swapWith(copy);
        return true;
    }

    // copyFrom for a list built aside that is needed no more: this list takes
    // over other's nodes without copying them (other gets this list's old
    // ones), the cursor on the head. Cannot fail.
    void takeFrom(CKRXDblList& other) noexcept
    {
        if (this == &other)
        {
            return;
        }
        swapWith(other);
        m_pCursor = m_pHead;
    }

    // Equal when both have the same number of nodes and, node by node, the
    // same identifiers and equal elements (pointer lists compare the objects).
    bool operator==(const CKRXDblList& other) const
    {
        if (m_ulCount != other.m_ulCount)
        {
            return false;
        }
        const N* pMine = m_pHead;
        const N* pTheirs = other.m_pHead;
        while (pMine != nullptr && pTheirs != nullptr)
        {
            if (pMine->m_nId != pTheirs->m_nId || !pMine->equals(pTheirs->getValue()))
            {
                return false;
            }
            pMine = nextOf(pMine);
            pTheirs = nextOf(pTheirs);
        }
        return pMine == nullptr && pTheirs == nullptr;
    }

private:
    static N* nextOf(const N* pNode) { return static_cast<N*>(pNode->m_pNext); }

    void append(N* pNode)
    {
        if (m_pTail == nullptr)
        {
            m_pHead = pNode;
            m_pTail = pNode;
            m_pCursor = pNode;
        }
        else
        {
            pNode->m_pPrev = m_pTail;
            m_pTail->m_pNext = pNode;
            m_pTail = pNode;
        }
        ++m_ulCount;
    }

    // A pointer that could not be placed in a node is still ours to free.
    static void releaseUnadded(arg_type value)
    {
        if constexpr (N::kOwnsPointer)
        {
            krx_detail::deleteOwned(value);
        }
        else
        {
            (void)value;
        }
    }

    // Appends copies of other's nodes; false on the first failure, true when
    // every node was copied.
    bool appendCopies(const CKRXDblList& other)
    {
        for (const N* pSource = other.m_pHead; pSource != nullptr; pSource = nextOf(pSource))
        {
            if (!copyNode(*pSource))
            {
                return false;
            }
        }
        return true;
    }

    // Exchanges all nodes, the cursor and the count with other.
    void swapWith(CKRXDblList& other) noexcept
    {
        std::swap(m_pHead, other.m_pHead);
        std::swap(m_pTail, other.m_pTail);
        std::swap(m_pCursor, other.m_pCursor);
        std::swap(m_ulCount, other.m_ulCount);
    }

    bool copyNode(const N& source)
    {
        if constexpr (N::kOwnsPointer)
        {
            const T* pObject = source.getValue();
            T* pCopy = nullptr;
            N* pNode = nullptr;
            try
            {
                if (pObject != nullptr)
                {
                    pCopy = new (std::nothrow) T(*pObject);
                }
                if (pObject == nullptr || pCopy != nullptr)
                {
                    pNode = new (std::nothrow) N(pCopy, source.m_nId);
                }
                if (pNode == nullptr)
                {
                    throw CKRXMemAllocException(L"pNode", L"CKRXDblList", L"operator=", KRX_HERE);
                }
                append(pNode);
                return true;
            }
            KRX_CATCH_ALL(errno)
            krx_detail::deleteOwned(pCopy);
            return false;
        }
        else
        {
            return add(source.getValue(), source.m_nId);
        }
    }

    N* m_pHead;
    N* m_pTail;
    N* m_pCursor;
    unsigned long m_ulCount;
};
