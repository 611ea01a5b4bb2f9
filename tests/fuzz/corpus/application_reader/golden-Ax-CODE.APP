QUORVELIN CODER APPLICATION FORM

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

з Best Boards, If Any, With Area Codes Included:
юд*nothing entered by applicant*
з What Languages Do You Code In?
юд*nothing entered by applicant*
з How Many Years Of Experience Do You Possess In Coding?
юд*nothing entered by applicant*
з What Programs Have You Coded? (List A Few)
юд*nothing entered by applicant*
з What Are You Strongest In? (e.g. graphics, utils)
юд*nothing entered by applicant*
з Are You A Sysop?  If so, what board do you run?  List Area Code/Affils/Etc.
юд*nothing entered by applicant*

Thank you for your interest in QUORVELIN.  Upload this application form to:

         Lumetra at (555)-013-2718   /   Logon As "GUEST"
                                     /   Password Is "QUORVELIN"
                                     /   Upload This File To The BBS 
                                     /
                                     /   Good Luck!            

We will contact you within several days upon receiving your application.
Please make sure your enclosed information is valid.
