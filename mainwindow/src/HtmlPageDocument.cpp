// The page view over the browser control's document (MSHTML).
#include <mainwindow/PageRestyle.h>

#include <framework/ComPtr.h>
#include <framework/Variant.h>

#include <mshtml.h>

namespace
{
// A BSTR owned for one call.
class OwnedBstr
{
public:
    explicit OwnedBstr(const std::wstring& text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {}
    OwnedBstr() = default;
    ~OwnedBstr() { SysFreeString(m_text); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR Get() const { return m_text; }
    BSTR* Out()
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    std::wstring Text() const { return m_text ? std::wstring(m_text, SysStringLen(m_text)) : std::wstring(); }

private:
    BSTR m_text = nullptr;
};

void SetText(UniqueVariant& variant, const std::wstring& text)
{
    VARIANT* v = variant.Out();
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

class HtmlPageNode : public PageNode
{
public:
    explicit HtmlPageNode(ComPtr<IHTMLDOMNode> node) : m_node(std::move(node)) {}

    HRESULT GetType(long* type) override { return m_node->get_nodeType(type); }
    HRESULT GetName(std::wstring* name) override
    {
        OwnedBstr text;
        const HRESULT hr = m_node->get_nodeName(text.Out());
        if (SUCCEEDED(hr)) *name = text.Text();
        return hr;
    }
    HRESULT GetValue(std::wstring* value) override
    {
        UniqueVariant read;
        const HRESULT hr = m_node->get_nodeValue(read.Out());
        if (SUCCEEDED(hr)) *value = read.Text() ? read.Text() : L"";
        return hr;
    }
    HRESULT SetValue(const std::wstring& value) override
    {
        UniqueVariant text;
        SetText(text, value);
        return m_node->put_nodeValue(text.Get());
    }
    HRESULT NextSibling(std::unique_ptr<PageNode>* next) override
    {
        next->reset();
        ComPtr<IHTMLDOMNode> sibling;
        HRESULT hr = m_node->get_nextSibling(sibling.Out());
        if (SUCCEEDED(hr) && !sibling) return S_FALSE;
        if (SUCCEEDED(hr)) next->reset(new HtmlPageNode(sibling));
        return hr;
    }

private:
    ComPtr<IHTMLDOMNode> m_node;
};

class HtmlPageDocument : public PageDocument
{
public:
    HtmlPageDocument(ComPtr<IHTMLDocument2> document, ComPtr<IHTMLDocument3> document3)
        : m_document(std::move(document)), m_document3(std::move(document3))
    {}

    HRESULT SetBodyScroll(const std::wstring& value) override
    {
        ComPtr<IHTMLElement> body;
        ComPtr<IHTMLBodyElement> bodyElement;
        HRESULT hr = Body(body);
        if (SUCCEEDED(hr)) hr = body.As(bodyElement);
        OwnedBstr text(value);
        if (SUCCEEDED(hr)) hr = bodyElement->put_scroll(text.Get());
        return hr;
    }
    HRESULT SetBodyStyle(const std::wstring& border, const std::wstring& background) override
    {
        ComPtr<IHTMLElement> body;
        ComPtr<IHTMLStyle> style;
        HRESULT hr = Body(body);
        if (SUCCEEDED(hr)) hr = body->get_style(style.Out());
        if (SUCCEEDED(hr) && !style) hr = E_FAIL;
        OwnedBstr borderText(border);
        if (SUCCEEDED(hr)) hr = style->put_border(borderText.Get());
        OwnedBstr backgroundValue(background);
        if (SUCCEEDED(hr)) hr = style->put_background(backgroundValue.Get());
        return hr;
    }
    HRESULT FirstTopLevelNode(std::unique_ptr<PageNode>* node) override
    {
        node->reset();
        ComPtr<IHTMLElement> root;
        ComPtr<IHTMLDOMNode> rootNode;
        ComPtr<IHTMLDOMNode> documentNode;
        ComPtr<IHTMLDOMNode> first;
        HRESULT hr = m_document3->get_documentElement(root.Out());
        if (SUCCEEDED(hr) && !root) hr = E_FAIL;
        if (SUCCEEDED(hr)) hr = root.As(rootNode);
        if (SUCCEEDED(hr)) hr = rootNode->get_parentNode(documentNode.Out());
        if (SUCCEEDED(hr) && !documentNode) hr = E_FAIL;
        if (SUCCEEDED(hr)) hr = documentNode->get_firstChild(first.Out());
        if (SUCCEEDED(hr) && !first) return S_FALSE;
        if (SUCCEEDED(hr)) node->reset(new HtmlPageNode(first));
        return hr;
    }
    HRESULT GetElementCount(const std::wstring& tag, long* count) override
    {
        ComPtr<IHTMLElementCollection> elements;
        HRESULT hr = Elements(tag, elements);
        if (SUCCEEDED(hr)) hr = elements->get_length(count);
        return hr;
    }
    HRESULT SetElementAttribute(const std::wstring& tag, long index, const std::wstring& name,
                                const std::wstring& value) override
    {
        ComPtr<IHTMLElementCollection> elements;
        ComPtr<IDispatch> item;
        ComPtr<IHTMLElement> element;
        HRESULT hr = Elements(tag, elements);
        VARIANT which;
        VariantInit(&which);
        which.vt = VT_I4;
        which.lVal = index;
        VARIANT none;
        VariantInit(&none);
        none.vt = VT_I4;
        none.lVal = 0;
        if (SUCCEEDED(hr)) hr = elements->item(which, none, item.Out());
        if (SUCCEEDED(hr) && !item) hr = E_FAIL;
        if (SUCCEEDED(hr)) hr = item.As(element);
        OwnedBstr attribute(name);
        UniqueVariant text;
        SetText(text, value);
        if (SUCCEEDED(hr)) hr = element->setAttribute(attribute.Get(), text.Get(), 0);
        return hr;
    }

private:
    HRESULT Body(ComPtr<IHTMLElement>& body)
    {
        HRESULT hr = m_document->get_body(body.Out());
        if (SUCCEEDED(hr) && !body) hr = E_FAIL;
        return hr;
    }
    HRESULT Elements(const std::wstring& tag, ComPtr<IHTMLElementCollection>& elements)
    {
        OwnedBstr name(tag);
        HRESULT hr = m_document3->getElementsByTagName(name.Get(), elements.Out());
        if (SUCCEEDED(hr) && !elements) hr = E_FAIL;
        return hr;
    }

    ComPtr<IHTMLDocument2> m_document;
    ComPtr<IHTMLDocument3> m_document3;
};
} // namespace

std::unique_ptr<PageDocument> MakeHtmlPageDocument(IDispatch* document)
{
    ComPtr<IDispatch> held(document);
    ComPtr<IHTMLDocument2> document2;
    ComPtr<IHTMLDocument3> document3;
    if (FAILED(held.As(document2)) || FAILED(held.As(document3))) return nullptr;
    return std::unique_ptr<PageDocument>(new HtmlPageDocument(document2, document3));
}
