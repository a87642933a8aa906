20
!Point at cells while you type
Type + in a cell, then press an arrow key: the mode panel shows POINT and the edit line the cell you point at. Type the next operator or press Enter to take it into the formula.
!The slash key opens the menus
Press / in a worksheet to open the menu bar, then the underlined letters: / F A is File > Save As.
!Jump over blocks with End
Press End, then an arrow key: the cursor jumps to the edge of the next block of filled cells. End, then Home, goes to the last used row and column.
!Go to a cell or a name
Press F5, type a cell address such as C120 or a range name, and press Enter to go there.
!Change a cell without typing it again
Press F2 to edit the cursor cell: Left, Right and Home then move in the text. Enter stores the change, Esc empties the edit line, and a second Esc leaves the cell as it was.
!See a formula's value while you type
Type a formula such as 17*3+4, and before you press Enter press F9: the edit line shows 55 instead, and you can go on typing.
!Fixed references with F4
While you point at a cell in a formula, press F4 to step its $ marks through $A$1, $A1, A$1 and A1. A reference with $ marks keeps its column or row when the formula is copied.
!Add up a column at once
Put the cursor in the empty cell below a column of numbers and press the Speed @SUM button: the cell gets the @SUM of the numbers above it.
!Fill a series
Type 1 in a cell, select it together with the empty cells below it, and press the Speed Fill button: the cells count on 2, 3, 4 and so on. A single letter counts on as column letters: A, B, C.
!Keep the titles in view
Put the cursor below your heading rows and right of your label columns and press F8: those rows and columns stay in view while you scroll. F8 again frees them.
!Which formulas use this cell?
Press F11 on a cell: a list shows the cells whose formulas use it. Pick one to go there.
!The list of @functions
Type @ in a cell and press F1 (or the @ button): the list of @functions opens. Type the first letters to jump, and Enter puts the name into your entry.
!Typing a date
Give the cell a date format first: Range > Format, Date, 4) M/D/Y. Then 3/4/97 is stored as 4 March 1997. In a General cell 3/4/97 is a division; @DATE(97,3,4) gives the date in any cell.
!A macro on a Ctrl key
Name the first cell of a macro \A with Range > Name. Then hold Ctrl, press and release A, and let Ctrl go: the macro runs as Ctrl comes up.
!A graph in two keystrokes
Select a block whose first column holds labels and whose next columns hold numbers, and press the Quick Graph button. F12 shows the graph window again later.
!Undo
Ctrl+Z undoes the last command, such as an erase, a copy or a sort. There is one level of undo.
!The right mouse button
A right click on the cells opens Properties, Cut, Copy, Paste and Delete for the selected cells, without moving the cursor.
!Two views of one sheet
Window > New View opens a second window on the same worksheet, to see two parts of it at once. View > Split Current Window splits one window into two panes, and F6 moves between them.
!Find a word in the help
Press F1 (or Help > Contents), type a word into the help's Search field and press Enter: the help lists every section that names it.
!Tips at start-up
Untick Show Tips at Startup below to start without a tip; Help > Tips shows one whenever you like, and Next >> the one after it.
