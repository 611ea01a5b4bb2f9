QUORVELIN DISTRIBUTION SITE APPLICATION FORM

General Information:

з HANDLE / ALIAS: 
юд"Stor Age"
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

з How Much Online Storage Do You Possess?  Any CD-ROMs, Tape Drives, etc.?
юд"2 GB, one CD-ROM"
з List Affiliations, If Any:
юд"Quorvelin"
з How Many Nodes Do You Have Running?  What Are The Numbers?
юд"4 nodes: 555-0101 to 0104"
з Do You Carry Any Major NETs?  If so, list them.
юд"FidoNet"
з Do You Possess Any Other Talents? (e.g. PPE Writing, Coding, etc.)
юд"Some PPE writing"
з What Kinds Of Files Does Your Board Support? (e.g. IBM, Console, Art, etc.)
юд"Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspac!"

Thank you for your interest in QUORVELIN.  Upload this application form to:

         Lumetra at (555)-013-2718   /   Logon As "GUEST"
                                     /   Password Is "QUORVELIN"
                                     /   Upload This File To The BBS 
                                     /
                                     /   Good Luck!            

We will contact you within several days upon receiving your application.
Please make sure your enclosed information is valid.
