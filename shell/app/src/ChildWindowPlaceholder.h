#pragma once
#include <framework/WindowMessageHandler.h>

// The handler of a child window whose own class is not in the program yet: a plain
// framework window that leaves every message to the default procedure.
class ChildWindowPlaceholder : public Corvane::WindowApiHelpers::WindowMessageHandler
{
public:
    using InterfaceList = WindowMessageHandler::InterfaceList;
};
