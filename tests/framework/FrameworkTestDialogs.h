#pragma once
// Dialog templates of the framework tests.
#define IDD_TEST_CAPTIONED 201
#define IDD_TEST_CHILD     202
#define IDD_TEST_MISSING   299
#define IDC_TEST_BUTTON    1001
#define IDC_TEST_COMBO     1002
