#pragma once
// What the live engine reaches of the Windows System Assessment when it reads its scores: the
// Windows folder (its data store lies below it), the run of the assessment tool and the query
// objects. The program uses the real ones; tests give their own.
//
// The query interfaces, as the platform documents them (MinGW declares only their enums), and
// the id of the DOM node list they answer with (MinGW has no MSXML ids to link).

#include <windows.h>
#include <msxml.h>
#include <oaidl.h>

#include <string>

__CRT_UUID_DECL(IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)
__CRT_UUID_DECL(IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

// The most recent formal assessment.
struct IQueryRecentWinSATAssessment : public IDispatch
{
    // The nodes of the assessment's document that the XPath selects.
    virtual HRESULT STDMETHODCALLTYPE get_XML(BSTR xPath, BSTR namespaces, IXMLDOMNodeList** nodes) = 0;
    // The summary (IProvideWinSATResultsInfo), not used here.
    virtual HRESULT STDMETHODCALLTYPE get_Info(IDispatch** info) = 0;
};

// All formal assessments of the data store.
struct IQueryAllWinSATAssessments : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_AllXML(BSTR xPath, BSTR namespaces, IXMLDOMNodeList** nodes) = 0;
};

__CRT_UUID_DECL(IQueryRecentWinSATAssessment, 0xF8AD5D1F, 0x3B47, 0x4BDC, 0x93, 0x75, 0x7C, 0x6B, 0x1D, 0xA4, 0xEC,
                0xA7)
__CRT_UUID_DECL(IQueryAllWinSATAssessments, 0x0B89ED1D, 0x6398, 0x4FEA, 0x87, 0xFC, 0x56, 0x7D, 0x8D, 0x19, 0x17, 0x6F)

// The query classes: the most recent assessment and all assessments.
constexpr CLSID kQueryRecentWinSatClass = {
    0xF3BDFAD3, 0xF276, 0x49E9, {0x9B, 0x17, 0xC4, 0x74, 0xF4, 0x8F, 0x07, 0x64}};
constexpr CLSID kQueryAllWinSatClass = {0x05DF8D13, 0xC355, 0x47F4, {0xA1, 0x1E, 0x85, 0x1B, 0x33, 0x8C, 0xEF, 0xB8}};

struct AssessmentEnvironment
{
    // The Windows folder without a trailing backslash (GetWindowsDirectoryW, 260 characters);
    // empty when it cannot be read.
    std::wstring (*windowsFolder)();
    // Runs the command line and waits for its end without a limit (RunAndWait).
    int (*runAndWait)(const wchar_t* commandLine);
    // An in-process object of the class (CoCreateInstance).
    HRESULT (*createObject)(REFCLSID clsid, REFIID iid, void** object);
};

// The real calls.
AssessmentEnvironment SystemAssessmentEnvironment();
