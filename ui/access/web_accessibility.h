#pragma once

namespace wixa {

// Screen readers in the browser. Qt's own page backend leaves them nearly
// nothing (it waits for a hidden button, never follows a change, names no
// field and has nowhere to speak), so the program mirrors its accessible
// interfaces into the page itself: every shown window gets a layer of ARIA
// elements over its canvas, each placed where its control is drawn and
// kept there as the form scales, with the role, name, state and value its
// interface reports, and kept in step by the accessibility events the
// program sends. Buttons are buttons, fields are text fields, a table is a
// grid of rows of cells, a message box is an alert dialog that makes the
// windows under it inert while it is open. A click on an element (a
// screen reader's activation) runs its interface's press action, as a
// desktop reader's would; what is typed into a field goes to its
// interface. Announcements are spoken through a live region. The layers
// are invisible and let every pointer through to the canvas, so they
// change nothing for sighted play, and take no part in the page's Tab
// order, which stays the program's own.
//
// Call once, after the application object exists and before any window
// is shown. Only for the wasm platform.
void MirrorAccessibilityIntoPage();

}  // namespace wixa
