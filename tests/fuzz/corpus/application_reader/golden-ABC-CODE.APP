QUORVELIN CODER APPLICATION FORM

General Information:

з HANDLE / ALIAS: 
юд"Null Pointer"
з REAL NAME: 
юд"Ilo Tann"
з AGE: 
юд"-5"
з TELEPHONE NUMBER: 
юд*nothing entered by applicant*
з CITY / AREA CODE: 
юд*nothing entered by applicant*
з STATE / PROVINCE: 
юд*nothing entered by applicant*
з MODEM TYPE / SPEED: 
юд"2400 baud"
з COMPUTER TYPE: 
юд"Amiga 500"
з GROUP AFFILIATIONS: 
юд"None"

Position Information:

з Best Boards, If Any, With Area Codes Included:
юд"Lumetra"
з What Languages Do You Code In?
юд"Pascal, asm"
з How Many Years Of Experience Do You Possess In Coding?
юд"6"
з What Programs Have You Coded? (List A Few)
юд"Trainers, a tracker"
з What Are You Strongest In? (e.g. graphics, utils)
юд"Intros"
з Are You A Sysop?  If so, what board do you run?  List Area Code/Affils/Etc.
юд"Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspace!

Thank you for your interest in QUORVELIN.  Upload this application form to:

         Lumetra at (555)-013-2718   /   Logon As "GUEST"
                                     /   Password Is "QUORVELIN"
                                     /   Upload This File To The BBS 
                                     /
                                     /   Good Luck!            

We will contact you within several days upon receiving your application.
Please make sure your enclosed information is valid.
