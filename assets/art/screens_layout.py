"""Where the program writes into the screens: texts, columns and rows it relies on."""

GENERAL_LABELS = [
    "Handle / Alias:", "Real Name:", "Age:", "Telephone Number:", "City / Area Code:",
    "State / Province:", "Modem Type / Speed:", "Computer Type:", "Group Affiliations:",
]
LABEL_COLON_COLUMN = 34
# (column, row, length) of the nine general answers, the same on every form.
GENERAL_FIELDS = [(36, 2, 43), (36, 3, 35), (36, 4, 2), (36, 5, 35), (36, 6, 30), (36, 7, 30),
                  (36, 8, 30), (36, 9, 31), (36, 10, 31)]

SYSOP_QUESTION = "Are You A Sysop?  If so, what board do you run?  List Area Code/Affils/Etc."
SYSOP_HEADING = "[ Sysop Information ]"

# Each form: its file name, the title in its top line, its section heading, the question texts
# as (row, column, text), the sysop heading's row and the six answer fields (column, row, length).
FORMS = {
    "reviewer_form": dict(
        title="QUORVELIN REVIEWER SIGN-UP",
        heading="[ BBSing & Writing Information ]",
        questions=[
            (13, 9, "How Many Years Have You Been BBSing?"),
            (15, 9, "We're Hoping You Have Accounts On Some Good Boards Where You"),
            (16, 9, "Can Download Games And Review Them.  List A Few Boards."),
            (18, 9, "User References:"),
            (19, 9, "Why Do You Want To Join? What Can You Offer Us? How Can We"),
            (20, 9, "Contact You?"),
            (23, 3, SYSOP_QUESTION),
        ],
        sysop_row=22,
        fields=[(9, 14, 57), (9, 17, 55), (26, 18, 39), (22, 20, 48), (9, 21, 62), (3, 24, 76)],
    ),
    "courier_form": dict(
        title="QUORVELIN COURIER SIGN-UP",
        heading="[ BBSing Information ]",
        questions=[
            (13, 9, "How Many Years Have You Been BBSing?"),
            (14, 9, "Best Boards, If Any, With Area Codes Included:"),
            (17, 9, "User References:"),
            (19, 9, "How Often Will You Be Able To Courier Our Files?"),
            (23, 3, SYSOP_QUESTION),
        ],
        sysop_row=22,
        fields=[(46, 13, 20), (9, 15, 61), (9, 16, 55), (9, 18, 56), (9, 20, 62), (3, 24, 76)],
    ),
    "coder_form": dict(
        title="QUORVELIN CODER SIGN-UP",
        heading="[ BBSing & Programming Information ]",
        questions=[
            (13, 9, "Best Boards, If Any, With Area Codes Included:"),
            (15, 9, "What Languages Do You Code In?"),
            (17, 9, "How Many Years Of Experience Do You Have In Coding?"),
            (18, 9, "What Programs Have You Coded? (List A Few)"),
            (20, 9, "What Are You Strongest In? (e.g. graphics, utils)"),
            (23, 3, SYSOP_QUESTION),
        ],
        sysop_row=22,
        fields=[(9, 14, 58), (9, 16, 55), (61, 17, 3), (9, 19, 59), (9, 21, 62), (3, 24, 76)],
    ),
    "artist_form": dict(
        title="QUORVELIN ARTISTIC SIGN-UP",
        heading="[ BBSing & Artistic Information ]",
        questions=[
            (13, 9, "How Many Years Have You Been BBSing?"),
            (14, 9, "Best Boards, If Any, With Area Codes Included:"),
            (16, 9, "What Area Of Graphics Do You Specialize In? (ANSI,VGA)"),
            (18, 9, "How Long Have You Been Drawing?"),
            (19, 9, "What Programs Do You Use To Draw With?"),
            (23, 3, SYSOP_QUESTION),
        ],
        sysop_row=22,
        fields=[(46, 13, 20), (9, 15, 61), (9, 17, 55), (41, 18, 24), (9, 20, 62), (3, 24, 76)],
    ),
    "ppe_form": dict(
        title="QUORVELIN PPE CODER SIGN-UP",
        heading="[ BBSing & PPE Coding Information ]",
        questions=[
            (13, 9, "How Many Years Have You Been BBSing?"),
            (14, 9, "Best Boards, If Any, With Area Codes Included:"),
            (16, 9, "User References, If Any:"),
            (18, 9, "How Long Have You Been Writing PPEs?"),
            (19, 9, "What Are Some Examples Of The PPEs That You've Produced?"),
            (23, 3, SYSOP_QUESTION),
        ],
        sysop_row=22,
        fields=[(46, 13, 20), (9, 15, 61), (9, 17, 55), (46, 18, 19), (9, 20, 62), (3, 24, 76)],
    ),
    "dist_form": dict(
        title="QUORVELIN DIST SITE SIGN-UP",
        heading=None,
        questions=[
            (13, 9, "How Much Online Storage Do You Have? (CD-ROMs, Tape Drive)"),
            (15, 9, "List Affiliations, If Any:"),
            (17, 9, "How Many Nodes Do You Have Running?  List The Numbers."),
            (19, 8, "Do You Carry Any Major NETs?  If So, List Them."),
            (21, 8, "Do You Possess Any Other Talents? (e.g. PPE Writing, Coding, Etc.)"),
            (23, 4, "What Kinds Of Files Does Your Board Support? (e.g. IBM, Console, Art, Etc.)"),
        ],
        sysop_row=12,
        fields=[(9, 14, 57), (9, 16, 55), (9, 18, 55), (8, 20, 63), (8, 22, 71), (4, 24, 75)],
    ),
}

BOTTOM_TEXT = "[ ESC To Cancel / F10 When Done ]"
BOTTOM_TEXT_COLUMN = 46
SOUND_HINT = "──[ CTRL-S For Sound Panel /"
SOUND_HINT_COLUMN = 19

MENU_ITEMS = [(" 1. Reviewer ", 1), (" 2. Courier ", 15), (" 3. Coder ", 28), (" 4. Artist ", 39),
              (" 5. PPE Coder ", 51), (" 6. Dist. Site ", 66)]
MENU_QUESTION = "Which Position In Quorvelin Are You Applying For?"
MENU_QUESTION_COLUMN = 16
