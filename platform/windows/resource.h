// Resource identifiers, shared by velqor.rc and the code.
#pragma once

#define IDI_VELQOR 1        // the program's icon: the first, so Explorer shows it
#define IDR_BACKGROUND 101  // the information window's JPEG, as RCDATA
