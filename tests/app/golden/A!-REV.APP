QUORVELIN REVIEWER APPLICATION FORM

General Information:

з HANDLE / ALIAS: 
юд"Vex Nightjar"
з REAL NAME: 
юд"Mara Quill"
з AGE: 
юд"17"
з TELEPHONE NUMBER: 
юд*nothing entered by applicant*
з CITY / AREA CODE: 
юд"Area 555"
з STATE / PROVINCE: 
юд*nothing entered by applicant*
з MODEM TYPE / SPEED: 
юд"14.4k V.32bis"
з COMPUTER TYPE: 
юд"386DX/40"
з GROUP AFFILIATIONS: 
юд*nothing entered by applicant*

Position Information:

з How Many Years Have You Been BBSing?
юд"3 years"
з Boards You Have Accounts On, Where You Can Download Games And Review Them:
юд"The Vault (555), Hex Haven"
з User References:
юд*nothing entered by applicant*
з Why Do You Want To Join?  What Can You Offer Us?  How Can We Contact You?
юд"I write reviews; my "column" runs weekly"
з Why Do You Want To Join? (Continued)
юд"on two boards.  Reach me on Lumetra."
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
