#include <mainwindow/PageRestyle.h>

const wchar_t kPageDoctypeText[] = L"DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"";

HRESULT RestylePage(PageDocument& document)
{
    HRESULT hr = document.SetBodyScroll(L"auto");
    if (SUCCEEDED(hr)) hr = document.SetBodyStyle(L"none", L"#f0f0f0");

    std::unique_ptr<PageNode> node;
    if (SUCCEEDED(hr)) hr = document.FirstTopLevelNode(&node);
    while (SUCCEEDED(hr) && node) {
        long type = 0;
        std::wstring name, value;
        hr = node->GetType(&type);
        if (SUCCEEDED(hr)) hr = node->GetName(&name);
        if (SUCCEEDED(hr)) hr = node->GetValue(&value);
        if (SUCCEEDED(hr)) hr = node->SetValue(kPageDoctypeText);
        if (SUCCEEDED(hr)) hr = node->GetValue(&value);
        std::unique_ptr<PageNode> next;
        if (SUCCEEDED(hr)) hr = node->NextSibling(&next);
        node = std::move(next);
    }

    long links = 0;
    if (SUCCEEDED(hr)) hr = document.GetElementCount(L"a", &links);
    for (long i = 0; i < links && SUCCEEDED(hr); ++i) hr = document.SetElementAttribute(L"a", i, L"target", L"_blank");
    return SUCCEEDED(hr) ? S_OK : hr;
}
