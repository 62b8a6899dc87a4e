#pragma once
// The restyling of the about page once it has loaded, over a small view of the page's
// document: the browser control's document on Windows, a fake in tests (the build's Wine
// has no HTML engine, so no page ever completes there). GUI thread only.

#include <windows.h>

#include <memory>
#include <string>

// One node of the document; failures are HRESULTs of the document.
class PageNode
{
public:
    virtual ~PageNode() = default;
    virtual HRESULT GetType(long* type) = 0;
    virtual HRESULT GetName(std::wstring* name) = 0;
    virtual HRESULT GetValue(std::wstring* value) = 0;
    virtual HRESULT SetValue(const std::wstring& value) = 0;
    // The next sibling; S_FALSE and null after the last one.
    virtual HRESULT NextSibling(std::unique_ptr<PageNode>* next) = 0;
};

class PageDocument
{
public:
    virtual ~PageDocument() = default;
    // The body's "scroll" attribute.
    virtual HRESULT SetBodyScroll(const std::wstring& value) = 0;
    // The body's style: "border" and "background".
    virtual HRESULT SetBodyStyle(const std::wstring& border, const std::wstring& background) = 0;
    // The first child of the document node (the parent of the document element); S_FALSE
    // and null when it has none.
    virtual HRESULT FirstTopLevelNode(std::unique_ptr<PageNode>* node) = 0;
    // The elements of a tag name, in document order.
    virtual HRESULT GetElementCount(const std::wstring& tag, long* count) = 0;
    virtual HRESULT SetElementAttribute(const std::wstring& tag, long index, const std::wstring& name,
                                        const std::wstring& value) = 0;
};

// The text every top-level node's value is set to.
extern const wchar_t kPageDoctypeText[];

// The body scrolls as needed, has no border and a light grey background; every top-level
// node in turn is read (type, name, value), given kPageDoctypeText as value and read again;
// then every link ("a") gets the target "_blank", so that links open outside the dialog.
// The first failing call ends the handling and is returned.
HRESULT RestylePage(PageDocument& document);

// The view of a browser document (an IHTMLDocument2); null for anything else.
std::unique_ptr<PageDocument> MakeHtmlPageDocument(IDispatch* document);
