QUORVELIN ARTIST APPLICATION FORM

General Information:

з HANDLE / ALIAS: 
юд*nothing entered by applicant*
з REAL NAME: 
юд*nothing entered by applicant*
з AGE: 
юд*nothing entered by applicant*
з TELEPHONE NUMBER: 
юд*nothing entered by applicant*
з CITY / AREA CODE: 
юд*nothing entered by applicant*
з STATE / PROVINCE: 
юд*nothing entered by applicant*
з MODEM TYPE / SPEED: 
юд*nothing entered by applicant*
з COMPUTER TYPE: 
юд*nothing entered by applicant*
з GROUP AFFILIATIONS: 
юд*nothing entered by applicant*

Position Information:

з How Many Years Have You Been BBSing?
юд*nothing entered by applicant*
з Best Boards, If Any, With Area Codes Included:
юд*nothing entered by applicant*
з What Area Of Graphics Do You Specialize In? (e.g. ANSI, VGA, RIP)
юд*nothing entered by applicant*
з How Long Have You Been Drawing?
юд"4 years"
з What Programs Do You Use To Draw With?
юд"Quill, BlockPaint"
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
