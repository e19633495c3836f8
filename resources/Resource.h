#pragma once

// Identifiers of the resources embedded in Quillmark.exe.

// The program's icon, the one the shell shows for the file.
#define IDI_APP_ICON 1
