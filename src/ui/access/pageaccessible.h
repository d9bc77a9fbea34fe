#pragma once

// A notebook's pages as screen readers hear them. Qt shows a notebook's page
// area as an unnamed "layered pane" (the stack that holds the pages) and each
// page as an unnamed filler, so Orca says "layered pane" whenever the focus
// enters a page, and never the page's name. Here the stack is a plain
// container, which readers pass over, and each page a group named by its tab
// ("Metering panel"), so that entering it is not heard as its tab once more.
// Install it before the first notebook is made.
void installPageAccessibility();
