<GameFile>
  <Content>
    <Content>
      <ObjectData Name="Scene" ctype="GameNodeObjectData">
        <Size X="960" Y="640"/>
        <Children>
          <AbstractNodeData Name="img" Tag="3" ActionTag="7" Alpha="128" FlipX="True" ctype="ImageViewObjectData" Scale9Enable="True" LeftEage="2" TopEage="2">
            <Size X="10" Y="10"/><Position X="1" Y="2"/><Scale ScaleX="1" ScaleY="1"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
            <CColor A="255" R="255" G="0" B="0"/><PrePosition X="0.1" Y="0.2"/><PreSize X="0.5" Y="0.5"/>
            <FileData Type="PlistSubImage" Path="a.png" Plist="sheet.plist"/>
          </AbstractNodeData>
          <AbstractNodeData Name="btn" ctype="ButtonObjectData" ButtonText="Go" FontSize="14">
            <NormalFileData Type="Normal" Path="n.png"/><PressedFileData Type="MarkedSubImage" Path="p.png" Plist="s.plist"/>
            <DisabledFileData Type="Default" Path="d.png"/><FontResource Type="Normal" Path="f.ttf"/>
            <TextColor A="255" R="1" G="2" B="3"/>
          </AbstractNodeData>
          <AbstractNodeData Name="txt" ctype="TextObjectData" LabelText="hello" FontSize="20" OutlineEnabled="True" ShadowEnabled="True"/>
          <AbstractNodeData Name="fld" ctype="TextFieldObjectData" PlaceHolderText="name" MaxLengthEnable="True" MaxLengthText="8"/>
          <AbstractNodeData Name="chk" ctype="CheckBoxObjectData" CheckedState="True"><NormalBackFileData Type="Normal" Path="c.png"/></AbstractNodeData>
          <AbstractNodeData Name="sld" ctype="SliderObjectData" PercentInfo="40"><BackGroundData Type="Normal" Path="s.png"/></AbstractNodeData>
          <AbstractNodeData Name="bar" ctype="LoadingBarObjectData" ProgressInfo="70"><ImageFileData Type="Normal" Path="b.png"/></AbstractNodeData>
          <AbstractNodeData Name="atl" ctype="TextAtlasObjectData" LabelText="123" CharWidth="10" CharHeight="12" StartChar="0"><LabelAtlasFileImage_CNB Type="Normal" Path="n.png"/></AbstractNodeData>
          <AbstractNodeData Name="bmf" ctype="TextBMFontObjectData" LabelText="abc"><LabelBMFontFile_CNB Type="Normal" Path="f.fnt"/></AbstractNodeData>
          <AbstractNodeData Name="pnl" ctype="PanelObjectData" ClipAble="True" ComboBoxIndex="1" BackColorAlpha="100">
            <Children>
              <AbstractNodeData Name="scr" ctype="ScrollViewObjectData" ScrollDirectionType="Vertical" IsBounceEnabled="True"><InnerNodeSize Width="100" Height="300"/></AbstractNodeData>
              <AbstractNodeData Name="lst" ctype="ListViewObjectData" DirectionType="Vertical" ItemMargin="5"/>
              <AbstractNodeData Name="pgv" ctype="PageViewObjectData"/>
            </Children>
          </AbstractNodeData>
          <AbstractNodeData Name="spr" ctype="SpriteObjectData"/>
          <AbstractNodeData Name="cam" ctype="UserCameraObjectData" Fov="60" ClipPlaneNear="1" ClipPlaneFar="1000"/>
          <AbstractNodeData Name="one" ctype="SingleNodeObjectData"/>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
