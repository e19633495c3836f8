/*
 * Gives two PNG resources distinct integer ids for the tests.
 */
#pragma once

#define IDR_GREEN_PNG 301
#define IDR_YELLOW_PNG 302
