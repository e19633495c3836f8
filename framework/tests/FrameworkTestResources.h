/*
 * Resource numbers; the bitmap tests load the picture by its number.
 */
#pragma once

#define IDR_TEST_PNG 201
#define IDD_TEST_DIALOG 202
#define IDC_TEST_EDIT 203
